#include "search/found_file_checks.h"

#include <new>
#include <utility>

#include "baseutil/util.h"
#include "win32/errors.h"

namespace idxlib {

bool FoundFileChecks::LookUp(const char* path, int64_t hits) {
  SetLastError(ERROR_SUCCESS);
  bool exists = UTIL_FileExists(path) != 0;
  // Only a file that is not there is stale; one whose check fails was found
  // by the index and stays in the answer.
  const DWORD error = GetLastError();
  if (!exists && error != ERROR_SUCCESS && error != ERROR_FILE_NOT_FOUND &&
      error != ERROR_PATH_NOT_FOUND) {
    exists = true;
  }
  if (!exists) {
    ++stale_files_;
    stale_hits_ += hits > 0 ? hits : 0;
  }
  return exists;
}

bool FoundFileChecks::Exists(const char* path, int64_t hits) {
  std::string key;
  try {
    key = path;
    auto known = answers_.find(key);
    if (known != answers_.end()) return known->second;
  } catch (const std::bad_alloc&) {
    return LookUp(path, hits);
  }
  bool exists = LookUp(path, hits);
  try {
    if (remember_ || !exists) answers_.emplace(std::move(key), exists);
  } catch (const std::bad_alloc&) {
    // Unremembered, the path is looked up again if asked again; a stale
    // one may then be counted twice, never handed back.
  }
  return exists;
}

}  // namespace idxlib
