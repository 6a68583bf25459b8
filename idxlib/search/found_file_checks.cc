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

const FoundFileChecks::Answer* FoundFileChecks::Known(const char* path, std::string* key) const {
  // Nothing kept yet (all along, for a search whose files all exist and
  // whose answers are not all kept): no key to make.
  if (answers_.empty()) return nullptr;
  try {
    *key = path;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  auto known = answers_.find(*key);
  return known != answers_.end() ? &known->second : nullptr;
}

void FoundFileChecks::Keep(const char* path, std::string* key, const Answer& answer) {
  try {
    if (key->empty()) *key = path;
    answers_.emplace(std::move(*key), answer);
  } catch (const std::bad_alloc&) {
    // Unremembered, the path is looked up again if asked again; a stale
    // one may then be counted twice, never handed back.
  }
}

bool FoundFileChecks::Exists(const char* path, int64_t hits, FoundFileTime* time) {
  if (path == nullptr) return false;
  std::string key;
  if (const Answer* known = Known(path, &key)) {
    if (time != nullptr) *time = known->time;
    return known->exists;
  }
  const Answer answer = LookUp(path, hits);
  if (time != nullptr) *time = answer.time;
  if (remember_ || !answer.exists) Keep(path, &key, answer);
  return answer.exists;
}

}  // namespace idxlib
