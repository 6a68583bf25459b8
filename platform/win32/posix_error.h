// Conversion of POSIX errno values to the Win32 error codes that the layer
// reports, in one place. Thread-safe: the last-error word is per thread.
#ifndef WIN32_POSIX_ERROR_H_
#define WIN32_POSIX_ERROR_H_

#include "win32/types.h"

namespace win32 {

// The Win32 error code that matches errno value `posix_error`.
DWORD Win32ErrorFromErrno(int posix_error);

// SetLastError(Win32ErrorFromErrno(errno)); returns that code.
DWORD SetLastErrorFromErrno();

}  // namespace win32

#endif  // WIN32_POSIX_ERROR_H_
