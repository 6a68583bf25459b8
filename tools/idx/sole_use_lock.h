// A lock file held for sole use, as the library's update and rebuild hold an
// index's "LOCK.FIL": a file left by a holder that died is deleted, the lock
// is made anew, unshared, and goes when its holder closes it. The
// platform's share modes hold between processes and die with the process,
// so a killed holder leaves nothing that blocks the next. idx holds an
// index's lock so that no job runs on the index (and none writes back a
// definition idx is changing) meanwhile, and run-due's own lock so that one
// run works at a time. Owns the handle; released by the destructor. Not
// thread-safe.
#ifndef IDX_SOLE_USE_LOCK_H_
#define IDX_SOLE_USE_LOCK_H_

#include <string>

#include "win32/files.h"

namespace idx {

class SoleUseLock {
 public:
  // Tries to take the lock file at `path`.
  explicit SoleUseLock(const std::string& path);
  ~SoleUseLock();
  SoleUseLock(const SoleUseLock&) = delete;
  SoleUseLock& operator=(const SoleUseLock&) = delete;

  // The lock file of the index whose own folder is `index_dir`.
  static std::string OfIndex(const std::string& index_dir);

  bool held() const { return lock_ != INVALID_HANDLE_VALUE; }
  // True when the lock was not taken because another holds it (for an
  // index: an update, rebuild, create or search); false when held, or when
  // its folder is missing or cannot be written.
  bool busy() const { return busy_; }

 private:
  std::string path_;
  HANDLE lock_;
  bool busy_ = false;
};

}  // namespace idx

#endif  // IDX_SOLE_USE_LOCK_H_
