// W32_BeginProfileReads and W32_EndProfileReads on Windows: the system reads
// its profile files itself, so both do nothing.
#include "win32/win32.h"

extern "C" {

W32_API void WINAPI W32_BeginProfileReads(LPCSTR) {}
W32_API void WINAPI W32_EndProfileReads(LPCSTR) {}

}  // extern "C"
