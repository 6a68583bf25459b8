#include "indexing/index_lock.h"

#include "win32/errors.h"
#include "win32/files.h"

namespace idxlib {
CSTRING IndexLockPath(const char* index_dir) {
  CSTRING path(index_dir);
  path.AppendSubdir(kLockFileName);
  return path;
}

HANDLE TakeExclusiveIndexLock(const char* lock_path) {
  const DWORD delete_error = DeleteFileA(lock_path) ? ERROR_SUCCESS : GetLastError();
  HANDLE lock = CreateFileA(lock_path, GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  // A file left behind that may not be deleted (a folder without write
  // permission) makes the create fail as "exists"; the delete's error is
  // the true cause then. One held open by a worker stays "busy".
  const bool delete_decided = delete_error != ERROR_SUCCESS &&
                              delete_error != ERROR_FILE_NOT_FOUND &&
                              delete_error != ERROR_PATH_NOT_FOUND &&
                              delete_error != ERROR_SHARING_VIOLATION;
  if (lock == INVALID_HANDLE_VALUE && delete_decided) SetLastError(delete_error);
  return lock;
}

CINDEXERR ExclusiveLockFailure(DWORD error) {
  switch (error) {
    case ERROR_SHARING_VIOLATION:
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return CINDEXERR_INDEX_BUSY;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return CINDEXERR_FAILED;
    default:
      return CINDEXERR_ENGINE_5;
  }
}

HANDLE OpenSharedIndexLock(const char* lock_path) {
  // Not deleted on close: that would take delete access, which every other
  // search would have to share, and a search sharing it would let a delete
  // or rename through beside the lock.
  return CreateFileA(lock_path, GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS, 0, nullptr);
}

void ReleaseIndexLock(HANDLE lock, const char* lock_path) {
  if (lock != INVALID_HANDLE_VALUE && lock != nullptr) CloseHandle(lock);
  DeleteFileA(lock_path);
}

}  // namespace idxlib
