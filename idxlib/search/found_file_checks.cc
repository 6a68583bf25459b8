#include "search/found_file_checks.h"

#include <new>
#include <utility>

#include "win32/errors.h"
#include "win32/files.h"

namespace idxlib {

FoundFileChecks::Answer FoundFileChecks::LookUp(const char* path, int64_t hits) {
  Answer answer{false, FoundFileTime()};
  SetLastError(ERROR_SUCCESS);
  // One look-up gives what the file is and when it was last changed.
  const DWORD attributes = W32_GetPathKindAndTimeA(path, &answer.time.last_write);
  answer.exists =
      attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  answer.time.known = answer.exists;
  // Only a file that is not there is stale; one whose check fails was found
  // by the index and stays in the answer.
  const DWORD error = GetLastError();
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
