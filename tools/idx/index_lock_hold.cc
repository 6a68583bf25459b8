#include "index_lock_hold.h"

#include "win32/errors.h"
#include "win32/files.h"

namespace idx {

IndexLockHold::IndexLockHold(const std::string& index_dir)
    : path_(index_dir + "/LOCK.FIL"), lock_(INVALID_HANDLE_VALUE) {
  // A lock file left by a worker that died can be deleted; one held open
  // cannot, and the create below then fails as the library's own would.
  DeleteFileA(path_.c_str());
  lock_ = CreateFileA(path_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                      FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (lock_ == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    busy_ = error == ERROR_SHARING_VIOLATION || error == ERROR_FILE_EXISTS ||
            error == ERROR_ALREADY_EXISTS;
  }
}

IndexLockHold::~IndexLockHold() {
  if (lock_ == INVALID_HANDLE_VALUE) return;
  CloseHandle(lock_);
  DeleteFileA(path_.c_str());
}

}  // namespace idx
