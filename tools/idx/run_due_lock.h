// The lock that lets one `idx run-due` work at a time on one registry store:
// a file beside the store held open for sole use (the platform's share
// modes hold between processes and die with the process, so a killed run
// leaves no lock behind). Owns its handle. Not thread-safe.
#ifndef IDX_RUN_DUE_LOCK_H_
#define IDX_RUN_DUE_LOCK_H_

#include <string>

#include "win32/files.h"

namespace idx {

class RunDueLock {
 public:
  // Tries to take the lock file at `path`, making it when missing.
  explicit RunDueLock(const std::string& path);
  ~RunDueLock();
  RunDueLock(const RunDueLock&) = delete;
  RunDueLock& operator=(const RunDueLock&) = delete;

  bool held() const { return lock_ != INVALID_HANDLE_VALUE; }
  // True when not held because another process holds it.
  bool busy() const { return busy_; }

 private:
  HANDLE lock_;
  bool busy_ = false;
};

}  // namespace idx

#endif  // IDX_RUN_DUE_LOCK_H_
