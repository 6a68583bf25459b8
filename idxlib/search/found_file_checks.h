// The existence checks of one search's found files. The file-found reports
// and the listing name the same files; with both in use each file is looked
// up on disk once, and the files found gone since the index's last update
// (stale files) are counted once each, with their hits. Given the search's
// listing, the files it names are looked up ahead on several threads while
// the questions come (FoundFileLookAhead); each answer is still one look-up
// of the path asked about, made during the search. Owned by one search,
// asked on its thread only.
#ifndef IDXLIB_SEARCH_FOUND_FILE_CHECKS_H_
#define IDXLIB_SEARCH_FOUND_FILE_CHECKS_H_

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "core/internal_api.h"
#include "win32/types.h"

namespace idxlib {

class FoundFileLookAhead;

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
  // are kept (they are few). `listing_path`, when given, names the engine's
  // listing of this search, read at the first question; it must stay valid
  // while the checks are asked.
  explicit FoundFileChecks(bool remember, const char* listing_path = nullptr);
  ~FoundFileChecks();
  FoundFileChecks(const FoundFileChecks&) = delete;
  FoundFileChecks& operator=(const FoundFileChecks&) = delete;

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
  // At the first question: the listing's files looked up ahead when it
  // names enough of them to pay for the threads.
  void StartLookAhead();

  bool remember_;
  const char* listing_path_;
  bool look_ahead_tried_ = false;
  std::unique_ptr<FoundFileLookAhead> look_ahead_;
  std::unordered_map<std::string, Answer> answers_;
  long stale_files_ = 0;
  int64_t stale_hits_ = 0;
};

}  // namespace idxlib

#endif  // IDXLIB_SEARCH_FOUND_FILE_CHECKS_H_
