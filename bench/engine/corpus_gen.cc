// Makes a benchmark corpus from a source tree: with one copy, the source's
// regular files as they are; with N copies, folders copy00 .. copy<N-1>,
// the first an exact copy and every other one with its words changed
// deterministically, so that a larger corpus also has a larger vocabulary
// (as a real one would) instead of repeating the same words N times.
// Symbolic links are not copied. Single-threaded.
//
//   corpus_gen --source DIR --out DIR [--copies N]
//
// The output folder must not exist or be empty. A stamp file "<out>.stamp"
// (beside the folder, not in it, so it never joins the corpus) records what
// was made; a second run with the same arguments finds it and does nothing.

#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench_util.h"

namespace {

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// FNV-1a over the word folded to lower case, mixed with the copy number,
// so "Mutex" and "mutex" change alike within a copy and differently in
// different copies.
uint64_t WordHash(const char* word, size_t length, int copy) {
  uint64_t h = 1469598103934665603ull ^ (static_cast<uint64_t>(copy) * 0x9E3779B97F4A7C15ull);
  for (size_t i = 0; i < length; ++i) {
    h ^= static_cast<unsigned char>(Lower(word[i]));
    h *= 1099511628211ull;
  }
  h ^= h >> 29;
  h *= 0xBF58476D1CE4E5B9ull;
  h ^= h >> 32;
  return h;
}

// In copy `copy` (1 and up), half of the distinct words of three letters or
// more get one letter shifted; the text keeps its size, layout and case.
void Perturb(std::string* text, int copy) {
  size_t i = 0;
  const size_t n = text->size();
  char* data = &(*text)[0];
  while (i < n) {
    if (!IsLetter(data[i])) {
      ++i;
      continue;
    }
    size_t start = i;
    while (i < n && IsLetter(data[i])) ++i;
    size_t length = i - start;
    if (length < 3) continue;
    uint64_t h = WordHash(data + start, length, copy);
    if ((h & 1) == 0) continue;
    char& c = data[start + (h >> 8) % length];
    int shift = 1 + static_cast<int>((h >> 16) % 25);
    char base = c >= 'a' ? 'a' : 'A';
    c = static_cast<char>(base + (c - base + shift) % 26);
  }
}

bool MakeFolders(const std::string& path) {
  for (size_t pos = 1; pos <= path.size(); ++pos) {
    if (pos != path.size() && path[pos] != '/') continue;
    std::string prefix = path.substr(0, pos);
    if (mkdir(prefix.c_str(), 0755) != 0 && errno != EEXIST) return false;
  }
  return true;
}

bool WriteWholeFile(const std::string& path, const std::string& data) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  bool ok = std::fwrite(data.data(), 1, data.size(), file) == data.size();
  return std::fclose(file) == 0 && ok;
}

bool FolderIsEmpty(const std::string& path) {
  std::vector<bench::CorpusFile> files;
  return !bench::ListCorpus(path, &files) || files.empty();
}

std::string Trimmed(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

}  // namespace

int main(int argc, char** argv) {
  std::string source;
  std::string out;
  int copies = 1;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string flag = argv[i];
    if (flag == "--source") source = Trimmed(argv[i + 1]);
    else if (flag == "--out") out = Trimmed(argv[i + 1]);
    else if (flag == "--copies") copies = std::atoi(argv[i + 1]);
  }
  if (source.empty() || out.empty() || copies < 1 || copies > 100 || argc % 2 == 0) {
    std::fprintf(stderr, "usage: corpus_gen --source DIR --out DIR [--copies N]\n");
    return 2;
  }
  const std::string stampPath = out + ".stamp";
  const std::string stamp = "source=" + source + " copies=" + std::to_string(copies) + "\n";
  std::string present;
  if (bench::ReadWholeFile(stampPath, &present) && present == stamp) {
    std::printf("corpus_gen: %s is up to date\n", out.c_str());
    return 0;
  }
  if (!FolderIsEmpty(out)) {
    std::fprintf(stderr, "corpus_gen: %s is not empty and was not made from %s x%d\n",
                 out.c_str(), source.c_str(), copies);
    return 1;
  }
  std::vector<bench::CorpusFile> files;
  if (!bench::ListCorpus(source, &files) || files.empty()) {
    std::fprintf(stderr, "corpus_gen: no files under %s\n", source.c_str());
    return 1;
  }
  uint64_t bytes = 0;
  size_t written = 0;
  std::string text;
  for (int copy = 0; copy < copies; ++copy) {
    char folder[16];
    std::snprintf(folder, sizeof folder, "copy%02d", copy);
    std::string root = copies == 1 ? out : out + "/" + folder;
    for (const bench::CorpusFile& file : files) {
      if (!bench::ReadWholeFile(file.path, &text)) continue;  // unreadable: left out
      if (copy > 0) Perturb(&text, copy);
      std::string target = root + file.path.substr(source.size());
      if (!MakeFolders(target.substr(0, target.rfind('/'))) || !WriteWholeFile(target, text)) {
        std::fprintf(stderr, "corpus_gen: cannot write %s: %s\n", target.c_str(),
                     std::strerror(errno));
        return 1;
      }
      bytes += text.size();
      ++written;
    }
  }
  if (!WriteWholeFile(stampPath, stamp)) {
    std::fprintf(stderr, "corpus_gen: cannot write %s\n", stampPath.c_str());
    return 1;
  }
  std::printf("corpus_gen: %zu files, %llu bytes in %s\n", written,
              static_cast<unsigned long long>(bytes), out.c_str());
  return 0;
}
