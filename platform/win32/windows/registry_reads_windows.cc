// W32_RegBeginReads and W32_RegEndReads on Windows: the system's registry
// takes no lock that a burst of reads could share, so both do nothing.
#include "win32/win32.h"

extern "C" {

W32_API void WINAPI W32_RegBeginReads(void) {}
W32_API void WINAPI W32_RegEndReads(void) {}

}  // extern "C"
