// Drives the text-retrieval engine (libdtsdll) through its nine entry points
// the way the indexing library does, and measures one step per run: create
// an index over a corpus, update it, or search it (or the corpus without an
// index) a number of times. Loads the engine with dlopen, so it builds
// against the records header alone and reports an engine that is missing,
// incomplete or failing instead of failing to link. Single-threaded.
//
//   engine_driver [--engine LIB] --work DIR --corpus DIR [--index DIR]
//                 [--runs N] [--empty-include] COMMAND [ARG]
//
//   create          a new index over the corpus (the folder --index)
//   update          bring the index in line with the corpus
//   touch N         give N files of the corpus, spread over it, a new
//                   modification time (no engine involved)
//   search REQUEST  search the index; median of --runs runs after a first
//                   one (reported apart; --runs 0 makes only that one)
//   scan REQUEST    search the files of the corpus without an index
//   info            load and start the engine, report its version and options
//
// Prints RESULT lines (bench_util.h) and, for every text the engine sends
// to its message handler, a line "MESSAGE <text>" on stderr. Exit status 0
// on success (error 4, some files unreadable, counts as success), 1 when the
// engine cannot be loaded or lacks an entry point, 2 on bad arguments, 3
// when the engine reports an error or a result other than 0.

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "bench_util.h"
#include "interfaces/engine_records.h"

namespace {

using namespace idxengine;

struct Arguments {
  std::string engine;
  std::string work;
  std::string corpus;
  std::string index;
  std::string command;
  std::string argument;
  int runs = 20;
  bool emptyInclude = false;
};

// The entry points, each null when the engine does not export it.
struct Engine {
  void* handle = nullptr;
  DtssVersionFn version = nullptr;
  DtssDoInitFn doInit = nullptr;
  DtssDoShutDownFn doShutDown = nullptr;
  DtssDoIndexJobFn doIndexJob = nullptr;
  DtssDoSearchJobFn doSearchJob = nullptr;
  DtssDeleteIndexFn deleteIndex = nullptr;
  DtssGetOptionsFn getOptions = nullptr;
  DtssSetOptionsFn setOptions = nullptr;
  DtssDebugLogFn debugLog = nullptr;
};

// What the engine told the driver during one job.
struct JobLog {
  std::vector<std::string> messages;
  std::map<int32_t, long> statusCounts;
  long filesFound = 0;
  EngineProgressRecord lastProgress{};
  bool sawProgress = false;

  void Clear() { *this = JobLog(); }

  // The error number of the last message (the one the library keeps), 0
  // when there was none or it carries no number.
  int LastError() const {
    if (messages.empty()) return 0;
    const std::string& text = messages.back();
    if (text.size() < 4) return 9;
    return std::atoi(text.substr(3, 4).c_str());
  }
};

JobLog jobLog;

void OnMessage(void*, const char* text) {
  std::string message = text != nullptr ? std::string(text, strnlen(text, 4096)) : "(null)";
  jobLog.messages.push_back(message);
  std::fprintf(stderr, "MESSAGE %s\n", message.c_str());
}

int32_t OnConfirm(void*, const char*) { return 6; }

void OnNotify(void*, const char*) {}

int32_t OnStatus(void*, EngineStatusMessage* message) {
  if (message == nullptr) return kAnswerGoOn;
  ++jobLog.statusCounts[message->code];
  if (message->code == kStatusFileFound) ++jobLog.filesFound;
  if (message->progress != nullptr) {
    jobLog.lastProgress = *message->progress;
    jobLog.sawProgress = true;
  }
  message->answer = kAnswerGoOn;
  return kAnswerGoOn;
}

int Usage() {
  std::fprintf(stderr,
               "usage: engine_driver [--engine LIB] --work DIR --corpus DIR [--index DIR]\n"
               "                     [--runs N] [--empty-include] COMMAND [ARG]\n"
               "commands: create | update | touch N | search REQUEST | scan REQUEST | info\n");
  return 2;
}

bool ParseArguments(int argc, char** argv, Arguments* args) {
  int i = 1;
  for (; i < argc && std::strncmp(argv[i], "--", 2) == 0; ++i) {
    std::string flag = argv[i];
    if (flag == "--empty-include") {
      args->emptyInclude = true;
      continue;
    }
    if (i + 1 >= argc) return false;
    std::string value = argv[++i];
    if (flag == "--engine") args->engine = value;
    else if (flag == "--work") args->work = value;
    else if (flag == "--corpus") args->corpus = value;
    else if (flag == "--index") args->index = value;
    else if (flag == "--runs") args->runs = std::atoi(value.c_str());
    else return false;
  }
  if (i >= argc) return false;
  args->command = argv[i++];
  static const char* const kCommands[] = {"create", "update", "touch", "search", "scan", "info"};
  bool known = false;
  for (const char* command : kCommands) known = known || args->command == command;
  if (!known) return false;
  if (i < argc) args->argument = argv[i++];
  if (i < argc || args->runs < 0 || args->work.empty() || args->corpus.empty()) return false;
  bool needsArgument = args->command == "search" || args->command == "scan" ||
                       args->command == "touch";
  if (needsArgument == args->argument.empty()) return false;
  bool needsIndex = args->command == "create" || args->command == "update" ||
                    args->command == "search";
  return !needsIndex || !args->index.empty();
}

// The build puts programs in <build>/bin and libraries in <build>/lib.
std::string DefaultEnginePath() {
  char self[PATH_MAX];
  ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) return "libdtsdll.so";
  std::string path(self, static_cast<size_t>(length));
  std::string bin = path.substr(0, path.rfind('/'));
  return bin.substr(0, bin.rfind('/')) + "/lib/libdtsdll.so";
}

template <typename Fn>
void Bind(void* handle, const char* name, Fn* fn, std::vector<std::string>* missing) {
  *fn = reinterpret_cast<Fn>(dlsym(handle, name));
  if (*fn == nullptr) missing->push_back(name);
}

bool LoadEngine(const std::string& path, Engine* engine) {
  engine->handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (engine->handle == nullptr) {
    std::fprintf(stderr, "engine_driver: cannot load the engine %s: %s\n", path.c_str(),
                 dlerror());
    return false;
  }
  std::vector<std::string> missing;
  Bind(engine->handle, "_dtssVersion", &engine->version, &missing);
  Bind(engine->handle, "_dtssDoInit", &engine->doInit, &missing);
  Bind(engine->handle, "_dtssDoShutDown", &engine->doShutDown, &missing);
  Bind(engine->handle, "_dtssDoIndexJob", &engine->doIndexJob, &missing);
  Bind(engine->handle, "_dtssDoSearchJob", &engine->doSearchJob, &missing);
  Bind(engine->handle, "_dtssDeleteIndex", &engine->deleteIndex, &missing);
  Bind(engine->handle, "_dtssGetOptions", &engine->getOptions, &missing);
  Bind(engine->handle, "_dtssSetOptions", &engine->setOptions, &missing);
  Bind(engine->handle, "_dtssDebugLog", &engine->debugLog, &missing);
  for (const std::string& name : missing) {
    std::fprintf(stderr, "engine_driver: the engine does not export %s\n", name.c_str());
  }
  return true;
}

bool Require(const void* fn, const char* name) {
  if (fn != nullptr) return true;
  std::fprintf(stderr, "engine_driver: cannot run without %s\n", name);
  return false;
}

void CopyField(char* field, size_t width, const std::string& text) {
  std::memset(field, 0, width);
  std::memcpy(field, text.data(), text.size() < width ? text.size() : width - 1);
}

bool WriteFile(const std::string& path, const std::string& data) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  bool ok = std::fwrite(data.data(), 1, data.size(), file) == data.size();
  return std::fclose(file) == 0 && ok;
}

// The location list as the library writes it: the corpus with its
// subfolders, the line ended by LF then CR.
bool WriteLocationList(const Arguments& args, std::string* path) {
  *path = args.work + "/location.lst";
  if (WriteFile(*path, args.corpus + "\"+\"\n\r")) return true;
  std::fprintf(stderr, "engine_driver: cannot write %s\n", path->c_str());
  return false;
}

// Reports a job's outcome: true when the engine's result word is 0 and its
// last message, if any, is no error (4 is a success with files passed over).
bool JobSucceeded(const char* what, int16_t result) {
  int error = jobLog.LastError();
  if (result == 0 && (error == 0 || error == kErrFilesUnreadable)) return true;
  std::fprintf(stderr, "engine_driver: %s failed: result %d, last message %s\n", what, result,
               jobLog.messages.empty() ? "(none)" : jobLog.messages.back().c_str());
  return false;
}

std::string EngineFields(int16_t result) {
  return "result=" + std::to_string(result) + " error=" + std::to_string(jobLog.LastError()) +
         " messages=" + std::to_string(jobLog.messages.size());
}

bool StartEngine(const Arguments& args, const Engine& engine) {
  mkdir((args.work + "/base").c_str(), 0755);
  EngineInitRecord init{};
  init.size = kInitRecordSize;
  CopyField(init.indexBaseDir, sizeof init.indexBaseDir, args.work + "/base");
  std::string engineDir = args.engine.substr(0, args.engine.rfind('/'));
  CopyField(init.libraryDir, sizeof init.libraryDir, engineDir);
  init.messageHandler = OnMessage;
  init.confirm = OnConfirm;
  init.notify1 = OnNotify;
  init.notify2 = OnNotify;
  int16_t result = -1;
  jobLog.Clear();
  engine.doInit(&init, &result);
  return JobSucceeded("_dtssDoInit", result);
}

void StopEngine(const Engine& engine) {
  if (engine.doShutDown == nullptr) return;
  int16_t result = -1;
  engine.doShutDown(&result);
}

// As the library does before every index job: read the options, ask for
// unchanged files to be trusted by size and time and for text runs of at
// least three characters, write them back.
void SetIndexOptions(const Engine& engine) {
  if (engine.getOptions == nullptr || engine.setOptions == nullptr) return;
  EngineOptionsRecord options{};
  options.size = kOptionsRecordSize;
  int16_t result = -1;
  engine.getOptions(&options, &result);
  if (result != 0) {
    std::fprintf(stderr, "engine_driver: _dtssGetOptions gave %d; options left alone\n", result);
    return;
  }
  options.skipUnchanged = 1;
  options.minTextRun = 3;
  result = -1;
  engine.setOptions(&options, &result);
  if (result != 0) std::fprintf(stderr, "engine_driver: _dtssSetOptions gave %d\n", result);
}

int IndexCommand(const Arguments& args, const Engine& engine, bool create) {
  if (!Require(reinterpret_cast<const void*>(engine.doIndexJob), "_dtssDoIndexJob")) return 1;
  std::string listPath;
  if (!WriteLocationList(args, &listPath)) return 1;
  if (create) mkdir(args.index.c_str(), 0755);
  static const char kAllNames[] = "*\0";
  IndexJobRecord job{};
  job.size = kIndexJobRecordSize;
  job.statusCallback = OnStatus;
  CopyField(job.indexName, sizeof job.indexName, "bench");
  CopyField(job.indexFolder, sizeof job.indexFolder, args.index);
  job.reportProgress = 1;
  job.create = create ? 1 : 0;
  job.askContinue = 1;
  job.caseSensitive = 0;    // the default definition: case-insensitive,
  job.accentSensitive = 1;  // accent-sensitive
  job.optimize = create ? 1 : 0;
  job.skipBinary = 0;
  job.selection.includeNames = args.emptyInclude ? nullptr : kAllNames;
  CopyField(job.selection.locationListFile, sizeof job.selection.locationListFile, listPath);

  SetIndexOptions(engine);
  jobLog.Clear();
  int16_t result = -1;
  double start = bench::NowSeconds();
  engine.doIndexJob(&job, &result);
  double seconds = bench::NowSeconds() - start;
  bool ok = JobSucceeded(create ? "create" : "update", result);
  const EngineProgressRecord& p = jobLog.lastProgress;
  std::vector<std::string> fields = {
      "seconds=" + bench::Fixed(seconds, 4),
      "index_bytes=" + std::to_string(bench::TreeBytes(args.index)),
      "peak_kib=" + std::to_string(bench::PeakRssKiB()),
      "files_indexed=" + std::to_string(jobLog.sawProgress ? p.filesIndexed : 0),
      "files_removed=" + std::to_string(jobLog.sawProgress ? p.filesRemoved : 0),
      "files_failed=" + std::to_string(jobLog.sawProgress ? p.filesFailed : 0),
      "progress_messages=" + std::to_string(jobLog.sawProgress ? 1 : 0),
      EngineFields(result)};
  bench::PrintResult(std::string("engine.") + (create ? "create" : "update"), fields);
  return ok ? 0 : 3;
}

long CountLines(const std::string& path) {
  std::string data;
  if (!bench::ReadWholeFile(path, &data)) return -1;
  long lines = 0;
  for (char c : data) lines += c == '\n';
  if (!data.empty() && data.back() != '\n') ++lines;
  return lines;
}

int SearchCommand(const Arguments& args, const Engine& engine, bool withIndex) {
  if (!Require(reinterpret_cast<const void*>(engine.doSearchJob), "_dtssDoSearchJob")) return 1;
  if (args.argument.size() >= sizeof(SearchJobRecord::request)) {
    std::fprintf(stderr, "engine_driver: request too long\n");
    return 2;
  }
  std::string listPath;
  if (!WriteLocationList(args, &listPath)) return 1;
  // Folder names, each NUL-terminated, then an empty one.
  std::string folderList = args.index + std::string(2, '\0');
  const std::string listing = args.work + "/listing.txt";
  const std::string results = args.work + "/results.txt";

  std::vector<double> times;
  double firstMs = 0;
  int16_t result = -1;
  SearchJobRecord job{};
  long listed = 0;
  bool ok = true;
  for (int run = 0; ok && run <= args.runs; ++run) {
    job = SearchJobRecord{};
    job.size = kSearchJobRecordSize;
    job.statusCallback = OnStatus;
    CopyField(job.request, sizeof job.request, args.argument);
    job.writeListing = 1;
    job.restrictResults = withIndex ? 0 : 1;
    job.useIndexList = withIndex ? 1 : 0;
    CopyField(job.selection.locationListFile, sizeof job.selection.locationListFile, listPath);
    job.indexFolderList = withIndex ? folderList.c_str() : nullptr;
    CopyField(job.resultsFile, sizeof job.resultsFile, results);
    CopyField(job.listingFile, sizeof job.listingFile, listing);
    jobLog.Clear();
    result = -1;
    double start = bench::NowSeconds();
    engine.doSearchJob(&job, &result);
    listed = CountLines(listing);  // read back, as the library does
    double seconds = bench::NowSeconds() - start;
    ok = JobSucceeded(withIndex ? "search" : "scan", result);
    if (run == 0) firstMs = seconds * 1000;
    else times.push_back(seconds);
  }
  std::vector<std::string> fields = {
      "median_ms=" + bench::Fixed(bench::Median(times) * 1000, 3),
      "first_ms=" + bench::Fixed(firstMs, 3),
      "runs=" + std::to_string(times.size()),
      "found=" + std::to_string(job.foundCount),
      "hits=" + std::to_string(job.totalHits),
      "listed=" + std::to_string(listed),
      "reported=" + std::to_string(jobLog.filesFound),
      "peak_kib=" + std::to_string(bench::PeakRssKiB()),
      EngineFields(result)};
  bench::PrintResult(withIndex ? "engine.search" : "engine.scan", fields);
  return ok ? 0 : 3;
}

// Spreads the touched files evenly over the sorted corpus, so an update
// meets them in different folders.
int TouchCommand(const Arguments& args) {
  long count = std::atol(args.argument.c_str());
  std::vector<bench::CorpusFile> files;
  if (!bench::ListCorpus(args.corpus, &files) || count < 1 ||
      static_cast<size_t>(count) > files.size()) {
    std::fprintf(stderr, "engine_driver: cannot touch %ld files of %s\n", count,
                 args.corpus.c_str());
    return 2;
  }
  size_t step = files.size() / static_cast<size_t>(count);
  struct timespec now[2];
  clock_gettime(CLOCK_REALTIME, &now[0]);
  now[1] = now[0];
  for (long i = 0; i < count; ++i) {
    const std::string& path = files[static_cast<size_t>(i) * step].path;
    if (utimensat(AT_FDCWD, path.c_str(), now, 0) != 0) {
      std::fprintf(stderr, "engine_driver: cannot touch %s\n", path.c_str());
      return 1;
    }
  }
  bench::PrintResult("engine.touch", {"files=" + std::to_string(count)});
  return 0;
}

int InfoCommand(const Engine& engine) {
  int16_t major = -1;
  int16_t minor = -1;
  if (engine.version != nullptr) engine.version(&major, &minor);
  EngineOptionsRecord options{};
  options.size = kOptionsRecordSize;
  int16_t result = -1;
  if (engine.getOptions != nullptr) engine.getOptions(&options, &result);
  bench::PrintResult("engine.info",
                     {"version=" + std::to_string(major) + "." + std::to_string(minor),
                      "options_result=" + std::to_string(result),
                      "skip_unchanged=" + std::to_string(options.skipUnchanged),
                      "min_text_run=" + std::to_string(options.minTextRun)});
  return major >= 4 ? 0 : 3;
}

}  // namespace

int main(int argc, char** argv) {
  Arguments args;
  if (!ParseArguments(argc, argv, &args)) return Usage();
  if (args.command == "touch") return TouchCommand(args);
  if (args.engine.empty()) args.engine = DefaultEnginePath();
  mkdir(args.work.c_str(), 0755);
  Engine engine;
  if (!LoadEngine(args.engine, &engine)) return 1;
  if (!Require(reinterpret_cast<const void*>(engine.doInit), "_dtssDoInit")) return 1;
  if (!StartEngine(args, engine)) return 3;
  int status = 2;
  if (args.command == "create") status = IndexCommand(args, engine, true);
  else if (args.command == "update") status = IndexCommand(args, engine, false);
  else if (args.command == "search") status = SearchCommand(args, engine, true);
  else if (args.command == "scan") status = SearchCommand(args, engine, false);
  else status = InfoCommand(engine);
  StopEngine(engine);
  // The engine stays loaded to the end, so that a sanitizer's leak report
  // can still name its functions.
  return status;
}
