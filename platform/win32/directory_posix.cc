// CreateDirectoryA, RemoveDirectoryA and GetShortPathNameA on POSIX.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "posix_error.h"
#include "win32/errors.h"
#include "win32/files.h"

extern "C" {

W32_API BOOL WINAPI CreateDirectoryA(LPCSTR path, LPSECURITY_ATTRIBUTES security) {
  (void)security;
  if (path == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (mkdir(path, 0777) == 0) return TRUE;  // narrowed by the umask
  // A missing parent folder is a missing path on Windows; a name that is
  // taken by anything is an existing one.
  SetLastError(errno == ENOENT ? ERROR_PATH_NOT_FOUND : win32::Win32ErrorFromErrno(errno));
  return FALSE;
}

W32_API BOOL WINAPI RemoveDirectoryA(LPCSTR path) {
  if (path == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (rmdir(path) == 0) return TRUE;
  // POSIX lets rmdir report a full folder as EEXIST as well.
  SetLastError(errno == EEXIST ? ERROR_DIR_NOT_EMPTY : win32::Win32ErrorFromErrno(errno));
  return FALSE;
}

W32_API DWORD WINAPI GetShortPathNameA(LPCSTR long_path, LPSTR short_path, DWORD size) {
  if (long_path == nullptr || (short_path == nullptr && size != 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  struct stat st;
  if (lstat(long_path, &st) != 0) {
    win32::SetLastErrorFromErrno();
    return 0;
  }
  const size_t length = strlen(long_path);
  if (length >= 0xFFFFFFFFu) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return 0;
  }
  if (short_path == nullptr || length >= size) return static_cast<DWORD>(length + 1);
  // The two buffers may be the same, as Windows allows.
  memmove(short_path, long_path, length + 1);
  return static_cast<DWORD>(length);
}

}  // extern "C"
