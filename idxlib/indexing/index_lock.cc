#include "indexing/index_lock.h"

#include "win32/files.h"

namespace idxlib {
namespace {

constexpr const char* kLockFileName = "LOCK.FIL";

}  // namespace

CSTRING IndexLockPath(const char* index_dir) {
  CSTRING path(index_dir);
  path.AppendSubdir(kLockFileName);
  return path;
}

HANDLE TakeExclusiveIndexLock(const char* lock_path) {
  DeleteFileA(lock_path);
  return CreateFileA(lock_path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_FLAG_DELETE_ON_CLOSE,
                     nullptr);
}

HANDLE OpenSharedIndexLock(const char* lock_path) {
  return CreateFileA(lock_path, GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                     FILE_FLAG_DELETE_ON_CLOSE, nullptr);
}

void ReleaseIndexLock(HANDLE lock, const char* lock_path) {
  if (lock != INVALID_HANDLE_VALUE && lock != nullptr) CloseHandle(lock);
  DeleteFileA(lock_path);
}

}  // namespace idxlib
