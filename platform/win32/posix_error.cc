/*
 * Maps errno values to Win32 error codes and holds the per-thread last error, which GetLastError
 * reads and which both SetLastError and SetLastErrorFromErrno overwrite.
 */
#include "posix_error.h"

#include <cerrno>

#include "win32/errors.h"

namespace win32 {
namespace {

thread_local DWORD last_error = ERROR_SUCCESS;

}  // namespace

DWORD Win32ErrorFromErrno(int posix_error) {
  switch (posix_error) {
    case 0: return ERROR_SUCCESS;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS: return ERROR_ACCESS_DENIED;
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case EISDIR: return ERROR_ACCESS_DENIED;
    case EBADF: return ERROR_INVALID_HANDLE;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case ENOSPC:
    case EDQUOT: return ERROR_DISK_FULL;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    // EAGAIN has the same value on Linux, so it is reported as a sharing violation too.
    case EWOULDBLOCK: return ERROR_SHARING_VIOLATION;
    case EIO: return ERROR_GEN_FAILURE;
    case EFAULT: return ERROR_NOACCESS;
    case EXDEV: return ERROR_NOT_SAME_DEVICE;
    default: return ERROR_GEN_FAILURE;
  }
}

// Call it right after the failing call: a cleanup call such as close() in between may replace
// errno and so change the code.
DWORD SetLastErrorFromErrno() {
  DWORD code = Win32ErrorFromErrno(errno);
  last_error = code;
  return code;
}

}  // namespace win32

extern "C" {

W32_API DWORD WINAPI GetLastError(void) { return win32::last_error; }

W32_API void WINAPI SetLastError(DWORD error) { win32::last_error = error; }

}  // extern "C"
