// W32_GetCurrentCursor on Windows: the system's cursor of the thread.
#include "win32/win32.h"

extern "C" {

W32_API HCURSOR W32_GetCurrentCursor(void) { return GetCursor(); }

}  // extern "C"
