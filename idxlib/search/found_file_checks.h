// The existence checks of one search's found files. The file-found reports
// and the listing name the same files; with both in use each file is looked
// up on disk once, and the files found gone since the index's last update
// (stale files) are counted once each, with their hits. Owned by one search,
// used on its thread only.
#ifndef IDXLIB_SEARCH_FOUND_FILE_CHECKS_H_
#define IDXLIB_SEARCH_FOUND_FILE_CHECKS_H_

#include <cstdint>
#include <string>
#include <unordered_map>

#include "core/internal_api.h"
#include "win32/types.h"

namespace idxlib {

// A found file's last modification, read by its existence check; `known`
// is false when the check could not read it.
struct FoundFileTime {
  bool known = false;
  FILETIME last_write = {0, 0};
};

class IDXLIB_INTERNAL_API FoundFileChecks {
 public:
  // With `remember`, the answer for every path is kept, so that a second
  // question about it needs no look-up; without it only the stale paths
  // are kept (they are few).
  explicit FoundFileChecks(bool remember) : remember_(remember) {}

  // True when `path` names an existing file (UTIL_FileExists), and when
  // the look-up itself fails (the file was found; it is not taken for
  // gone). A stale path is counted once, with `hits`, however often it is
  // asked about. `time`, when given, receives the file's last modification
  // from the same look-up (unknown for a failed look-up).
  // Throws nothing: short of memory, a path is looked up again.
  bool Exists(const char* path, int64_t hits, FoundFileTime* time = nullptr);

  long stale_files() const { return stale_files_; }
  int64_t stale_hits() const { return stale_hits_; }

 private:
  struct Answer {
    bool exists;
    FoundFileTime time;
  };

  Answer LookUp(const char* path, int64_t hits);
  // The kept answer for `path`, or null; `key` receives the path as the
  // key of the kept answers whenever it was made for the search.
  const Answer* Known(const char* path, std::string* key) const;
  // Keeps `answer` for `path`, under `key` when that holds it already;
  // short of memory it is not kept.
  void Keep(const char* path, std::string* key, const Answer& answer);

  bool remember_;
  std::unordered_map<std::string, Answer> answers_;
  long stale_files_ = 0;
  int64_t stale_hits_ = 0;
};

}  // namespace idxlib

#endif  // IDXLIB_SEARCH_FOUND_FILE_CHECKS_H_
