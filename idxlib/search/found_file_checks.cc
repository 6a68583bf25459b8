#include "search/found_file_checks.h"

#include <algorithm>
#include <new>
#include <thread>
#include <utility>
#include <vector>

#include "search/found_file_look_ahead.h"
#include "search/listing_file.h"
#include "win32/errors.h"
#include "win32/files.h"

namespace idxlib {
namespace {

// A thread looks up at least this many files (below, starting it costs
// about what it saves), and no more threads run than there are cores.
constexpr size_t kFilesPerThread = 256;
constexpr unsigned kMaxThreads = 8;

unsigned LookAheadThreads(size_t files) {
  unsigned cores = std::thread::hardware_concurrency();
  size_t threads = std::min<size_t>(files / kFilesPerThread, std::min(kMaxThreads, cores));
  return static_cast<unsigned>(threads);
}

}  // namespace

FoundFileChecks::FoundFileChecks(bool remember, const char* listing_path)
    : remember_(remember), listing_path_(listing_path) {}

FoundFileChecks::~FoundFileChecks() = default;

void FoundFileChecks::StartLookAhead() {
  if (look_ahead_tried_ || listing_path_ == nullptr) return;
  look_ahead_tried_ = true;
  try {
    std::vector<std::string> paths;
    if (!ReadListingPaths(listing_path_, &paths)) return;
    const unsigned threads = LookAheadThreads(paths.size());
    if (threads == 0) return;
    look_ahead_.reset(new FoundFileLookAhead(std::move(paths), threads));
  } catch (const std::bad_alloc&) {
    // Each file is looked up when it is asked about.
  }
}

FoundFileChecks::Answer FoundFileChecks::LookUp(const char* path, int64_t hits) {
  Answer answer{false, FoundFileTime()};
  // One look-up gives what the file is and when it was last changed.
  PathLookUp found;
  if (look_ahead_ == nullptr || !look_ahead_->Take(path, &found)) found = LookUpPath(path);
  const DWORD attributes = found.attributes;
  answer.time.last_write = found.last_write;
  answer.exists =
      attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  answer.time.known = answer.exists;
  // Only a file that is not there is stale; one whose check fails was found
  // by the index and stays in the answer.
  const DWORD error = found.error;
  if (attributes == INVALID_FILE_ATTRIBUTES && error != ERROR_SUCCESS &&
      error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) {
    answer.exists = true;
  }
  if (!answer.exists) {
    ++stale_files_;
    stale_hits_ += hits > 0 ? hits : 0;
  }
  return answer;
}

bool FoundFileChecks::Exists(const char* path, int64_t hits, FoundFileTime* time) {
  if (path == nullptr) return false;
  StartLookAhead();
  std::string key;
  Answer answer;
  try {
    key = path;
    auto known = answers_.find(key);
    if (known != answers_.end()) {
      if (time != nullptr) *time = known->second.time;
      return known->second.exists;
    }
  } catch (const std::bad_alloc&) {
    answer = LookUp(path, hits);
    if (time != nullptr) *time = answer.time;
    return answer.exists;
  }
  answer = LookUp(path, hits);
  if (time != nullptr) *time = answer.time;
  try {
    if (remember_ || !answer.exists) answers_.emplace(std::move(key), answer);
  } catch (const std::bad_alloc&) {
    // Unremembered, the path is looked up again if asked again; a stale
    // one may then be counted twice, never handed back.
  }
  return answer.exists;
}

}  // namespace idxlib
