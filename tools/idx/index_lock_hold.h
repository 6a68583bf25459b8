// An index's lock file "LOCK.FIL" held for sole use, as the library's update
// and rebuild hold it: while idx holds it no job can run on the index, and
// so none can write back a definition that idx is changing. Owns the
// handle; released by the destructor. Not thread-safe.
#ifndef IDX_INDEX_LOCK_HOLD_H_
#define IDX_INDEX_LOCK_HOLD_H_

#include <string>

#include "win32/files.h"

namespace idx {

class IndexLockHold {
 public:
  // Tries to take the lock in `index_dir` (an index's own folder).
  explicit IndexLockHold(const std::string& index_dir);
  ~IndexLockHold();
  IndexLockHold(const IndexLockHold&) = delete;
  IndexLockHold& operator=(const IndexLockHold&) = delete;

  bool held() const { return lock_ != INVALID_HANDLE_VALUE; }
  // True when the lock was not taken because another worker holds it (an
  // update, rebuild, create or search); false when held, or when the
  // folder is missing or cannot be written.
  bool busy() const { return busy_; }

 private:
  std::string path_;
  HANDLE lock_;
  bool busy_ = false;
};

}  // namespace idx

#endif  // IDX_INDEX_LOCK_HOLD_H_
