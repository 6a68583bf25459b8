// A scriptable stand-in for the text-retrieval engine, built as libdtsdll
// in several variants (see CMakeLists.txt). It records every record it is
// handed (test_engine_log.h) and, during each job, plays back the script in
// the file that TEST_ENGINE_SCRIPT names: one step a line.
//
//   ignore-stop                  keep playing after a stop answer
//   options-fail                 _dtssGetOptions reports failure
//   start | continue | code N    status 1000, 1001, or any code N
//   progress CODE STAGE TYPE DISK ELAPSED NAME FILE FOLDER
//                                index progress ('-': a null text)
//   short-progress CODE          a progress record not wholly readable
//   searching VALUE TEXT         status 2003
//   found VALUE PATH             status 2004
//   error TEXT                   TEXT to the message handler
//   totals FOUND SECOND          the search record's totals
//   listing TEXT                 TEXT and LF appended to the listing file
//   touch PATH | wait-file PATH  create a file | wait (10 s at most) for one
//   post-quit                    a quit message on the thread's queue
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "test_engine_log.h"
#include "test_platform.h"

#if defined(_WIN32)
#define TEST_ENGINE_EXPORT extern "C" __declspec(dllexport)
#else
#define TEST_ENGINE_EXPORT extern "C" __attribute__((visibility("default")))
#endif

#ifndef TEST_ENGINE_MAJOR
#define TEST_ENGINE_MAJOR 4
#endif

namespace {

using namespace idxengine;

test_engine::Log g_log;

void CopyBytes(test_engine::Bytes* out, const char* data, int size) {
  if (size > test_engine::kMaxBytes) size = test_engine::kMaxBytes;
  out->size = size;
  if (size > 0) std::memcpy(out->data, data, static_cast<size_t>(size));
}

// A list of NUL-terminated strings ended by an empty one.
void CopyNameList(test_engine::Bytes* out, const char* list) {
  if (list == nullptr) {
    out->size = -1;
    return;
  }
  int size = 0;
  while (size + 1 < test_engine::kMaxBytes && !(list[size] == '\0' && (size == 0 || list[size - 1] == '\0'))) {
    ++size;
  }
  CopyBytes(out, list, size + 1);
}

void CopyFile(test_engine::Bytes* out, const char* path) {
  out->size = -1;
  std::ifstream in(path, std::ios::binary);
  if (!in) return;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  CopyBytes(out, bytes.data(), static_cast<int>(bytes.size()));
}

std::vector<std::string> ScriptLines() {
  std::vector<std::string> lines;
  const char* path = std::getenv("TEST_ENGINE_SCRIPT");
  if (path == nullptr) return lines;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

bool HasLine(const std::vector<std::string>& lines, const char* word) {
  for (const std::string& line : lines) {
    if (line == word) return true;
  }
  return false;
}

bool ScriptHas(const char* word) { return HasLine(ScriptLines(), word); }

std::string RestAfter(const std::string& line, int words) {
  size_t at = 0;
  for (int i = 0; i < words; ++i) {
    at = line.find(' ', at);
    if (at == std::string::npos) return std::string();
    ++at;
  }
  return line.substr(at);
}

int32_t ReadInt(std::istringstream& words) {
  long long value = 0;
  words >> value;
  return static_cast<int32_t>(value);
}

const char* TextOrNull(const std::string& word) { return word == "-" ? nullptr : word.c_str(); }

struct Job {
  EngineStatusCallback callback;
  void* userData;
  SearchJobRecord* search;  // null for an index job
};

// Sends one message; false when the job is to end.
bool Send(const Job& job, EngineStatusMessage* message, bool ignore_stop) {
  message->answer = 12345;
  int32_t returned = job.callback(job.userData, message);
  if (g_log.answerCount < test_engine::kMaxAnswers) {
    g_log.returned[g_log.answerCount] = returned;
    g_log.answerField[g_log.answerCount] = message->answer;
    ++g_log.answerCount;
  }
  return ignore_stop || returned != kAnswerStop;
}

// A progress record whose last bytes lie on a page that cannot be read.
EngineProgressRecord* ShortRecord() {
  static idxlib_testing::GuardedPages* pages = new idxlib_testing::GuardedPages;
  if (pages->data() == nullptr) return nullptr;
  return reinterpret_cast<EngineProgressRecord*>(pages->end() - sizeof(EngineProgressRecord) / 2);
}

// Plays "progress CODE STAGE TYPE DISK ELAPSED NAME FILE FOLDER"; the
// record and its texts live for the one message.
bool SendProgress(const Job& job, std::istringstream& words, bool ignore_stop) {
  EngineStatusMessage message;
  std::memset(&message, 0, sizeof(message));
  EngineProgressRecord record;
  std::memset(&record, 0, sizeof(record));
  std::string name, file, folder;
  // Packed fields are read through locals.
  message.code = ReadInt(words);
  record.stage = ReadInt(words);
  unsigned type = static_cast<unsigned>(ReadInt(words));
  record.diskSpaceAvailable = static_cast<uint32_t>(ReadInt(words));
  record.elapsedSeconds = static_cast<uint32_t>(ReadInt(words));
  words >> name >> file >> folder;
  record.size = sizeof(record);
  record.typeCode = static_cast<uint16_t>(type);
  record.indexName = TextOrNull(name);
  record.fileName = TextOrNull(file);
  record.fileFolder = TextOrNull(folder);
  // Fixed values for the fields passed on unread, each its own.
  record.percentDone = 20;
  record.filesTotal = 24;
  record.bytesDoneKiB = 28;
  record.filesDone = 44;
  record.filesFailed = 48;
  record.filesIndexed = 72;
  record.filesRemoved = 76;
  record.wordCount = 80;
  record.filePercentDone = -84;
  message.progress = &record;
  return Send(job, &message, ignore_stop);
}

void PlayScript(const Job& job) {
  std::vector<std::string> lines = ScriptLines();
  bool ignore_stop = HasLine(lines, "ignore-stop");
  for (const std::string& line : lines) {
    std::istringstream words(line);
    std::string verb;
    words >> verb;
    EngineStatusMessage message;
    std::memset(&message, 0, sizeof(message));
    bool go_on = true;
    if (verb == "start" || verb == "continue" || verb == "code") {
      message.code = verb == "start" ? kStatusJobStarted : kStatusContinueQuery;
      if (verb == "code") message.code = ReadInt(words);
      go_on = Send(job, &message, ignore_stop);
    } else if (verb == "progress") {
      go_on = SendProgress(job, words, ignore_stop);
    } else if (verb == "short-progress") {
      message.code = ReadInt(words);
      message.progress = ShortRecord();
      go_on = Send(job, &message, ignore_stop);
    } else if (verb == "searching" || verb == "found") {
      message.code = verb == "searching" ? kStatusSearchingIndex : kStatusFileFound;
      message.value = ReadInt(words);
      std::string text = RestAfter(line, 2);
      message.text = text.c_str();
      go_on = Send(job, &message, ignore_stop);
    } else if (verb == "error") {
      if (g_log.init.messageHandler != nullptr) {
        g_log.init.messageHandler(g_log.init.userData, RestAfter(line, 1).c_str());
      }
    } else if (verb == "totals" && job.search != nullptr) {
      int32_t found = 0;
      int32_t hits = 0;
      words >> found >> hits;
      job.search->foundCount = found;
      job.search->totalHits = hits;
    } else if (verb == "listing" && job.search != nullptr) {
      std::ofstream out(job.search->listingFile, std::ios::binary | std::ios::app);
      out << RestAfter(line, 1) << '\n';
    } else if (verb == "touch") {
      std::ofstream out(RestAfter(line, 1));
    } else if (verb == "post-quit") {
      // The host's window layer is in the process already.
      using PostQuitFn = void(IDXLIB_TEST_SYSTEM_CALL*)(int);
      auto post = reinterpret_cast<PostQuitFn>(idxlib_testing::ProcessFunction("PostQuitMessage"));
      if (post != nullptr) post(0);
    } else if (verb == "wait-file") {
      std::string path = RestAfter(line, 1);
      std::error_code error;
      for (int i = 0; i < 1000 && !std::filesystem::exists(path, error); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    }
    if (!go_on) return;
  }
}

}  // namespace

TEST_ENGINE_EXPORT test_engine::Log* TestEngine_Log(void) { return &g_log; }

TEST_ENGINE_EXPORT void TestEngine_Reset(void) { std::memset(&g_log, 0, sizeof(g_log)); }

TEST_ENGINE_EXPORT void _dtssVersion(int16_t* major, int16_t* minor) {
  ++g_log.versionCalls;
  *major = TEST_ENGINE_MAJOR;
  *minor = 0;
}

TEST_ENGINE_EXPORT void _dtssDoInit(const EngineInitRecord* record, int16_t* result) {
  ++g_log.initCalls;
  g_log.init = *record;
#ifdef TEST_ENGINE_FAIL_INIT
  *result = 1;
#else
  *result = record->size == kInitRecordSize ? 0 : 1;
#endif
}

TEST_ENGINE_EXPORT void _dtssDoShutDown(int16_t* result) {
  ++g_log.shutDownCalls;
  *result = 0;
}

TEST_ENGINE_EXPORT void _dtssDoIndexJob(const IndexJobRecord* record, int16_t* result) {
  ++g_log.indexJobCalls;
  g_log.indexJob = *record;
  g_log.answerCount = 0;
  CopyNameList(&g_log.includeNames, record->selection.includeNames);
  CopyNameList(&g_log.excludeNames, record->selection.excludeNames);
  CopyFile(&g_log.locationList, record->selection.locationListFile);
  PlayScript({record->statusCallback, record->userData, nullptr});
  *result = 0;
}

TEST_ENGINE_EXPORT void _dtssDoSearchJob(SearchJobRecord* record, int16_t* result) {
  ++g_log.searchJobCalls;
  g_log.answerCount = 0;
  g_log.searchJob = *record;
  CopyNameList(&g_log.indexFolderList, record->indexFolderList);
  CopyFile(&g_log.locationList, record->selection.locationListFile);
  PlayScript({record->statusCallback, record->userData, record});
  *result = 0;
}

#ifndef TEST_ENGINE_NO_DELETE_INDEX
TEST_ENGINE_EXPORT void _dtssDeleteIndex(const char* folder, int16_t* result) {
  ++g_log.deleteIndexCalls;
  std::snprintf(g_log.deletedFolder, sizeof(g_log.deletedFolder), "%s", folder);
  *result = 0;
}
#endif

TEST_ENGINE_EXPORT void _dtssGetOptions(EngineOptionsRecord* record, int16_t* result) {
  ++g_log.getOptionsCalls;
  if (ScriptHas("options-fail")) {
    *result = 1;
    return;
  }
  record->skipUnchanged = 7;
  record->minTextRun = 7;
  record->readerThreads = 5;
  record->writerParts = 6;
  *result = 0;
}

TEST_ENGINE_EXPORT void _dtssSetOptions(const EngineOptionsRecord* record, int16_t* result) {
  ++g_log.setOptionsCalls;
  g_log.setOptions = *record;
  *result = 0;
}

#ifndef TEST_ENGINE_NO_DEBUG_LOG
TEST_ENGINE_EXPORT void _dtssDebugLog(const char*, int16_t* result) { *result = 0; }
#endif
