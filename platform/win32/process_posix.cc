/*
 * Returns getpid() as a DWORD, asked afresh on each call.
 */
#include "win32/process.h"

#include <unistd.h>

extern "C" {

W32_API DWORD WINAPI GetCurrentProcessId(void) { return static_cast<DWORD>(getpid()); }

}  // extern "C"
