#include "sole_use_lock.h"

#include "win32/errors.h"
#include "win32/files.h"

namespace idx {

SoleUseLock::SoleUseLock(const std::string& path) : path_(path), lock_(INVALID_HANDLE_VALUE) {
  // A lock file left by a holder that died can be deleted; one held open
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

SoleUseLock::~SoleUseLock() {
  if (lock_ == INVALID_HANDLE_VALUE) return;
  CloseHandle(lock_);
  DeleteFileA(path_.c_str());
}

std::string SoleUseLock::OfIndex(const std::string& index_dir) { return index_dir + "/LOCK.FIL"; }

}  // namespace idx
