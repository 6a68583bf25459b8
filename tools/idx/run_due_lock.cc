/*
 * Share mode 0 makes a second open fail with a sharing violation, which busy_ keeps apart from
 * failures such as a missing folder.
 */
#include "run_due_lock.h"

#include "win32/errors.h"
#include "win32/files.h"

namespace idx {

RunDueLock::RunDueLock(const std::string& path)
    : lock_(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                        nullptr)) {
  busy_ = lock_ == INVALID_HANDLE_VALUE && GetLastError() == ERROR_SHARING_VIOLATION;
}

RunDueLock::~RunDueLock() {
  if (lock_ != INVALID_HANDLE_VALUE) CloseHandle(lock_);
}

}  // namespace idx
