/*
 * Measures time and memory, lists and reads corpus files, and formats results for the benchmark
 * programs. ListCorpus clears the caller's vector, has Walk fill it folder by folder, then sorts
 * it; TreeBytes sums the sizes from that same listing. Fixed turns numbers into text for the
 * fields that PrintResult joins into one line.
 */
#include "bench_util.h"

#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace bench {

double NowSeconds() {
  using Clock = std::chrono::steady_clock;
  return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
}

long PeakRssKiB() {
  struct rusage usage {};
  if (getrusage(RUSAGE_SELF, &usage) != 0) return 0;
  return usage.ru_maxrss;
}

namespace {

// Depth-first walk with lstat, so links are seen as links and never followed.
bool Walk(const std::string& folder, std::vector<CorpusFile>* files) {
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return false;
  std::vector<std::string> subfolders;
  while (struct dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    std::string path = folder + "/" + name;
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0) continue;
    if (S_ISDIR(info.st_mode)) {
      subfolders.push_back(path);
    } else if (S_ISREG(info.st_mode)) {
      files->push_back(CorpusFile{path, static_cast<uint64_t>(info.st_size)});
    }
  }
  // Subfolders wait until this handle is closed, so the recursion holds one open directory at a
  // time, however deep the tree.
  closedir(dir);
  // A subfolder that cannot be opened is passed over; only a failure at the root reaches
  // ListCorpus.
  for (const std::string& sub : subfolders) Walk(sub, files);
  return true;
}

}  // namespace

bool ListCorpus(const std::string& root, std::vector<CorpusFile>* files) {
  files->clear();
  // "src//" becomes "src", so each path is the trimmed root, "/" and the rest; corpus_gen relies
  // on this when it cuts the source prefix off by length.
  std::string start = root;
  while (start.size() > 1 && start.back() == '/') start.pop_back();
  bool ok = Walk(start, files);
  std::sort(files->begin(), files->end(),
            [](const CorpusFile& a, const CorpusFile& b) { return a.path < b.path; });
  return ok;
}

uint64_t TreeBytes(const std::string& root) {
  std::vector<CorpusFile> files;
  ListCorpus(root, &files);
  uint64_t total = 0;
  for (const CorpusFile& f : files) total += f.size;
  return total;
}

bool ReadWholeFile(const std::string& path, std::string* out) {
  out->clear();
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  char buffer[1 << 16];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) out->append(buffer, got);
  // fread returns 0 both at the end and on an error; after an error `out` keeps what was read so
  // far.
  bool ok = std::ferror(file) == 0;
  std::fclose(file);
  return ok;
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  // Four values give mid = 2, so the result averages items 1 and 2; three give mid = 1, the middle
  // item itself.
  size_t mid = values.size() / 2;
  if (values.size() % 2 == 1) return values[mid];
  return (values[mid - 1] + values[mid]) / 2;
}

void PrintResult(const std::string& name, const std::vector<std::string>& fields) {
  std::string line = "RESULT " + name;
  for (const std::string& field : fields) line += " " + field;
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

std::string Fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

}  // namespace bench
