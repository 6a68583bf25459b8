// Test fixture that drives the built engine library through its exported
// entry points, as the indexing library does: loads it as a module, starts
// it with a message handler that records every text, and runs index and
// search jobs over files in a temporary folder of the test's own.
#ifndef ENGINE_ENGINE_FIXTURE_H_
#define ENGINE_ENGINE_FIXTURE_H_

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <zlib.h>

#include "interfaces/engine_records.h"
#include "test_support.h"

namespace dtss_test {

using namespace idxengine;

// The engine's entry points, looked up by name in SetUp. They point into the loaded module, so
// they may be called only until TearDown releases it.
struct Api {
  DtssVersionFn version = nullptr;
  DtssDoInitFn init = nullptr;
  DtssDoShutDownFn shutDown = nullptr;
  DtssDoIndexJobFn indexJob = nullptr;
  DtssDoSearchJobFn searchJob = nullptr;
  DtssDeleteIndexFn deleteIndex = nullptr;
  DtssGetOptionsFn getOptions = nullptr;
  DtssSetOptionsFn setOptions = nullptr;
  DtssDebugLogFn debugLog = nullptr;
};

// One status callback as OnStatus saw it. The texts are copied into strings so that a test can
// read them after the job has ended.
struct SeenMessage {
  int32_t code;
  int32_t value;
  std::string text;
  bool hasProgress;
  EngineProgressRecord progress;  // copy; its pointers are not followed
  std::string fileName;
  std::string fileFolder;
};

// What Index hands to a job: the locations go through a list file, the two name lists through
// memory.
struct Selection {
  std::vector<std::pair<std::string, bool>> locations;  // folder, subfolders
  std::vector<std::string> include;
  std::vector<std::string> exclude;
};

struct IndexOptions {
  bool create = true;
  bool caseSensitive = false;
  bool accentSensitive = true;
  bool skipBinary = false;
};

// Filled by Search from two sources: the files come from the listing that the job writes, the
// counts from the job record itself.
struct SearchResult {
  std::vector<std::pair<std::string, int>> files;  // from the listing file, Slashed
  int32_t foundCount = -1;
  int32_t totalHits = -1;
};

inline std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void WriteAll(const std::string& path, const std::string& data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << data;
}

// `data` as a gzip stream, as a compressed file on disk holds it.
inline std::string Gzip(const std::string& data) {
  // compressBound reckons with the zlib wrapper; the extra 64 bytes leave room for the larger gzip
  // header and trailer.
  std::string out(compressBound(static_cast<uLong>(data.size())) + 64, '\0');
  z_stream z{};
  // 15 is the largest window, and adding 16 makes zlib write a gzip wrapper instead of its own.
  deflateInit2(&z, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(&out[0]);
  z.avail_out = static_cast<uInt>(out.size());
  // One call with Z_FINISH is enough because all the input is present and the output buffer holds
  // the worst case.
  deflate(&z, Z_FINISH);
  // Cuts the buffer from its worst-case size to the bytes written.
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// `path` with the system's separator written as '/', so that paths the
// engine gives back compare with the ones a test builds.
inline std::string Slashed(std::string path) {
  if (std::filesystem::path::preferred_separator != '/') {
    std::replace(path.begin(), path.end(), static_cast<char>(std::filesystem::path::preferred_separator), '/');
  }
  return path;
}

// Sets the number of parts that a build writes its words in.
inline void SetWriterParts(const Api& api, uint32_t parts) {
  EngineOptionsRecord options{};
  options.size = sizeof(options);
  int16_t result = -1;
  // Reads the current options first, so that writing the record back changes only the number of
  // parts.
  api.getOptions(&options, &result);
  ASSERT_EQ(result, 0);
  options.writerParts = parts;
  api.setOptions(&options, &result);
  ASSERT_EQ(result, 0);
}

// Each test gets its own folder tree and a started engine. Index and Search fill messages_ and
// status_ through the static callbacks, and helpers such as LastError and TypeCodes read them
// afterwards, so these tell only of the latest job.
class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    temp_ = std::make_unique<idxlib_testing::TempFolder>("dtss_test");
    ASSERT_FALSE(temp_->path().empty());
    // The other folders are built from this one with '/', which lets Relative compare them with
    // the slashed paths of a listing.
    root_ = Slashed(temp_->path());
    base_ = root_ + "/base";
    docs_ = root_ + "/docs";
    index_ = root_ + "/index";
    for (const std::string& folder : {base_, docs_, index_}) std::filesystem::create_directory(folder);
    std::string why;
    handle_ = idxlib_testing::LoadModule(DTSS_ENGINE_PATH, &why);
    ASSERT_NE(handle_, nullptr) << why;
    Load(&api_.version, "_dtssVersion");
    Load(&api_.init, "_dtssDoInit");
    Load(&api_.shutDown, "_dtssDoShutDown");
    Load(&api_.indexJob, "_dtssDoIndexJob");
    Load(&api_.searchJob, "_dtssDoSearchJob");
    Load(&api_.deleteIndex, "_dtssDeleteIndex");
    Load(&api_.getOptions, "_dtssGetOptions");
    Load(&api_.setOptions, "_dtssSetOptions");
    Load(&api_.debugLog, "_dtssDebugLog");
    EngineInitRecord init;
    std::memset(&init, 0, sizeof(init));
    init.size = sizeof(init);
    std::snprintf(init.indexBaseDir, sizeof(init.indexBaseDir), "%s", base_.c_str());
    init.messageHandler = &EngineTest::OnMessage;
    // The jobs pass the same pointer as their user data. EngineState::TargetFor finds the handler
    // by it, and the static callbacks cast it back to the test.
    init.userData = this;
    // Starts at -1 so that a call which never writes its result fails the check.
    int16_t result = -1;
    api_.init(&init, &result);
    ASSERT_EQ(result, 0);
    // The engine may stay loaded between tests of one process: start each
    // from its default options.
    EngineOptionsRecord options;
    std::memset(&options, 0, sizeof(options));
    options.size = sizeof(options);
    // These two values match the defaults in EngineOptions; the remaining fields stay zero from
    // the memset.
    options.skipUnchanged = 1;
    options.minTextRun = 4;
    api_.setOptions(&options, &result);
    ASSERT_EQ(result, 0);
  }

  // Shuts the engine down before its module is released, since the entry point lies in that
  // module, and drops the temporary folder last. The null checks cover a SetUp that stopped early.
  void TearDown() override {
    if (handle_ != nullptr) {
      int16_t result = 0;
      if (api_.shutDown) api_.shutDown(&result);
      idxlib_testing::ReleaseModule(handle_);
    }
    temp_.reset();
  }

  template <typename Fn>
  void Load(Fn* fn, const char* name) {
    *fn = reinterpret_cast<Fn>(idxlib_testing::ModuleFunction(handle_, name));
    ASSERT_NE(*fn, nullptr) << name;
  }

  // A null text is kept as an empty string, so the number of entries still equals the number of
  // calls.
  static void OnMessage(void* user, const char* text) {
    static_cast<EngineTest*>(user)->messages_.push_back(text ? text : "");
  }

  // Records the notice, then lets answer_ decide the reply; without one the reply is 0. The
  // engine's record is read only during the call, and the reply goes back both in the message and
  // as the return value.
  static int32_t OnStatus(void* user, EngineStatusMessage* message) {
    auto* self = static_cast<EngineTest*>(user);
    SeenMessage seen{};
    seen.code = message->code;
    seen.value = message->value;
    if (message->text) seen.text = message->text;
    seen.hasProgress = message->progress != nullptr;
    if (message->progress) {
      seen.progress = *message->progress;
      if (message->progress->fileName) seen.fileName = message->progress->fileName;
      if (message->progress->fileFolder) seen.fileFolder = message->progress->fileFolder;
    }
    self->status_.push_back(seen);
    int32_t answer = self->answer_ ? self->answer_(seen) : 0;
    message->answer = answer;
    return answer;
  }

  // Writes a file below the docs folder and returns its full path. `relative` must use '/' between
  // folders.
  std::string Doc(const std::string& relative, const std::string& data) {
    std::string path = docs_ + "/" + relative;
    // Creates each parent in turn, outermost first, because create_directory makes one level only:
    // "many/f1.txt" needs "many". A folder that already exists is no error, so several files can
    // share one.
    for (size_t i = docs_.size() + 1; i < path.size(); ++i) {
      if (path[i] == '/') std::filesystem::create_directory(path.substr(0, i));
    }
    WriteAll(path, data);
    return path;
  }

  // Writes one entry per location; "/t/docs" with subfolders becomes /t/docs"+" followed by the
  // line ending. Index and Search share this file, and each write replaces what was there.
  void WriteLocations(const std::vector<std::pair<std::string, bool>>& locations) {
    std::string list;
    for (const auto& l : locations) {
      list += l.first;
      if (l.second) list += "\"+\"";
      list += "\n\r";
    }
    WriteAll(base_ + "/location.lst", list);
  }

  // Builds the form that ReadNameList takes: {"a"} gives 'a' and three NULs. An empty list gives
  // two NULs, which read as no names.
  static std::string NameList(const std::vector<std::string>& names) {
    std::string list;
    for (const std::string& n : names) list += n + '\0';
    list += '\0';
    list += '\0';
    return list;
  }

  // Runs an index job; the last error number the message handler received
  // (0: none) is returned.
  int Index(const std::string& folder, const Selection& selection,
            const IndexOptions& options = IndexOptions()) {
    // Cleared so that LastError cannot report an error of an earlier job.
    messages_.clear();
    status_.clear();
    WriteLocations(selection.locations);
    // Both strings must live until indexJob returns, because the job record holds only pointers
    // into them.
    std::string include = NameList(selection.include);
    std::string exclude = NameList(selection.exclude);
    IndexJobRecord job;
    std::memset(&job, 0, sizeof(job));
    job.size = sizeof(job);
    job.statusCallback = &EngineTest::OnStatus;
    job.userData = this;
    std::snprintf(job.indexName, sizeof(job.indexName), "TEST");
    std::snprintf(job.indexFolder, sizeof(job.indexFolder), "%s", folder.c_str());
    job.reportProgress = 1;
    job.create = options.create ? 1 : 0;
    job.askContinue = 1;
    job.caseSensitive = options.caseSensitive ? 1 : 0;
    job.accentSensitive = options.accentSensitive ? 1 : 0;
    // A creating job also asks for optimizing; an update asks for neither.
    job.optimize = options.create ? 1 : 0;
    job.skipBinary = options.skipBinary ? 1 : 0;
    job.selection.includeNames = include.data();
    job.selection.excludeNames = selection.exclude.empty() ? nullptr : exclude.data();
    std::string list = base_ + "/location.lst";
    std::snprintf(job.selection.locationListFile,
                  sizeof(job.selection.locationListFile), "%s", list.c_str());
    int16_t result = 0;
    api_.indexJob(&job, &result);
    return LastError();
  }

  int IndexDocs(const IndexOptions& options = IndexOptions()) {
    Selection s;
    s.locations = {{docs_, true}};
    return Index(index_, s, options);
  }

  // Takes the number from the four characters at offset 3 of the newest message, so "0012" there
  // gives 12. A message must be at least three characters long, or substr throws.
  int LastError() const {
    if (messages_.empty()) return 0;
    return std::atoi(messages_.back().substr(3, 4).c_str());
  }

  // Runs a search job. `indexes` empty: no index list (search the
  // locations directly). `locations` empty and `filter` empty: no
  // restriction.
  SearchResult Search(const std::string& request,
                      const std::vector<std::string>& indexes,
                      const std::string& filter = std::string(),
                      const std::vector<std::pair<std::string, bool>>& locations = {}) {
    messages_.clear();
    status_.clear();
    SearchJobRecord job;
    std::memset(&job, 0, sizeof(job));
    job.size = sizeof(job);
    job.statusCallback = &EngineTest::OnStatus;
    job.userData = this;
    std::snprintf(job.request, sizeof(job.request), "%s", request.c_str());
    job.writeListing = 1;
    // Declared outside the block below because the job keeps a pointer into it until searchJob
    // returns.
    std::string folderList;
    if (!indexes.empty()) {
      for (const std::string& f : indexes) folderList += f + '\0';
      folderList += '\0';
      job.useIndexList = 1;
      job.indexFolderList = folderList.data();
    }
    if (!filter.empty() || !locations.empty()) {
      // Either a filter or locations turn the restriction on. Locations alone still need an
      // expression, for which "xfilter()" stands in.
      job.restrictResults = 1;
      std::snprintf(job.filterExpression, sizeof(job.filterExpression), "%s",
                    filter.empty() ? "xfilter()" : filter.c_str());
      if (!locations.empty()) {
        WriteLocations(locations);
        std::string list = base_ + "/location.lst";
        std::snprintf(job.selection.locationListFile,
                      sizeof(job.selection.locationListFile), "%s", list.c_str());
      }
    }
    std::string listing = base_ + "/listing.lst";
    std::string results = base_ + "/results.lst";
    std::snprintf(job.listingFile, sizeof(job.listingFile), "%s", listing.c_str());
    std::snprintf(job.resultsFile, sizeof(job.resultsFile), "%s", results.c_str());
    int16_t result = -1;
    api_.searchJob(&job, &result);
    SearchResult out;
    out.foundCount = job.foundCount;
    out.totalHits = job.totalHits;
    std::istringstream lines(ReadAll(listing));
    std::string line;
    while (std::getline(lines, line)) {
      // A line such as "/t/docs/a.txt -> 3" gives the path and 3; the 4 added below skips the
      // arrow with its spaces. Lines without an arrow are passed over.
      size_t arrow = line.find(" -> ");
      if (arrow == std::string::npos) continue;
      out.files.emplace_back(Slashed(line.substr(0, arrow)), std::atoi(line.c_str() + arrow + 4));
    }
    return out;
  }

  // The found files' names relative to the docs folder, sorted.
  std::vector<std::string> Relative(const SearchResult& r) const {
    std::vector<std::string> names;
    for (const auto& f : r.files) {
      const std::string& path = f.first;
      // The slash is part of the compared prefix, so a sibling folder such as "docs2" is not
      // mistaken for the docs folder. Paths outside it are kept whole.
      names.push_back(path.compare(0, docs_.size() + 1, docs_ + "/") == 0
                          ? path.substr(docs_.size() + 1)
                          : path);
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  std::vector<std::string> Find(const std::string& request) {
    return Relative(Search(request, {index_}));
  }

  // The type code each file was stored with, by name, from the job's notices.
  std::map<std::string, int> TypeCodes() const {
    std::map<std::string, int> types;
    for (const SeenMessage& m : status_) {
      // Keyed by file name without folder: files of the same name in different folders share one
      // entry, and the later notice wins.
      if (m.code == 3004 && !m.fileName.empty()) types[m.fileName] = m.progress.typeCode;
    }
    return types;
  }

  // The index's list of the files its jobs passed over ("" when none was).
  std::string PassedOver() const { return ReadAll(index_ + "/index-passed-over.txt"); }

  std::unique_ptr<idxlib_testing::TempFolder> temp_;
  std::string root_, base_, docs_, index_;
  void* handle_ = nullptr;
  Api api_;
  std::vector<std::string> messages_;
  std::vector<SeenMessage> status_;
  // Runs inside the status callback, so a function that blocks here holds the job at that point;
  // the kill tests rely on this.
  std::function<int32_t(const SeenMessage&)> answer_;
};

}  // namespace dtss_test

#endif  // ENGINE_ENGINE_FIXTURE_H_
