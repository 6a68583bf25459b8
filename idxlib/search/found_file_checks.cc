#include "search/found_file_checks.h"

#include <new>

#include "baseutil/util.h"

namespace idxlib {

bool FoundFileChecks::Exists(const std::string& path, int64_t hits) {
  auto known = answers_.find(path);
  if (known != answers_.end()) return known->second;
  bool exists = UTIL_FileExists(path.c_str()) != 0;
  if (!exists) {
    ++stale_files_;
    stale_hits_ += hits > 0 ? hits : 0;
  }
  try {
    if (remember_ || !exists) answers_.emplace(path, exists);
  } catch (const std::bad_alloc&) {
    // Unremembered, the path is looked up again if asked again; a stale
    // one may then be counted twice, never handed back.
  }
  return exists;
}

}  // namespace idxlib
