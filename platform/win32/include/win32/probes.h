/* Pointer probes. They never fault: null, unmapped memory, read-only memory
 * (for a write probe) and memory that is not executable (for a code probe)
 * are rejected with a non-zero ("bad") answer. Thread-safe, but a write probe
 * belongs on memory the caller owns (it stores back the bytes it read). */
#ifndef WIN32_PROBES_H_
#define WIN32_PROBES_H_

#include "win32/types.h"

W32_BEGIN_DECLS

W32_API BOOL WINAPI IsBadReadPtr(LPCVOID pointer, UINT_PTR bytes);
W32_API BOOL WINAPI IsBadWritePtr(LPVOID pointer, UINT_PTR bytes);
W32_API BOOL WINAPI IsBadCodePtr(FARPROC function);

W32_END_DECLS

#endif /* WIN32_PROBES_H_ */
