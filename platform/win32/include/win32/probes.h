/* Pointer probes. They never fault: null, unmapped memory, read-only memory
 * (for a write probe), memory that is not executable (for a code probe) and
 * a text that runs into memory that cannot be read (for a string probe) are
 * rejected with a non-zero ("bad") answer. Thread-safe, but a write probe
 * belongs on memory the caller owns (it stores back the bytes it read). */
#ifndef WIN32_PROBES_H_
#define WIN32_PROBES_H_

#include "win32/types.h"

W32_BEGIN_DECLS

W32_API BOOL WINAPI IsBadReadPtr(LPCVOID pointer, UINT_PTR bytes);
W32_API BOOL WINAPI IsBadWritePtr(LPVOID pointer, UINT_PTR bytes);
W32_API BOOL WINAPI IsBadCodePtr(FARPROC function);
/* Non-zero when `function` points into memory that may be run, as a good
 * answer of IsBadCodePtr says here (ours, not a Windows function: the
 * Windows one only checks that the memory can be read). */
W32_API BOOL W32_IsCodeAddress(FARPROC function);
/* FALSE when every character of `text` up to its terminator, or its first
 * max_chars characters where no terminator comes sooner, can be read; so a
 * good answer alone does not promise a terminator within max_chars.
 * max_chars 0 checks nothing (FALSE, even for null). */
W32_API BOOL WINAPI IsBadStringPtrA(LPCSTR text, UINT_PTR max_chars);

W32_END_DECLS

#endif /* WIN32_PROBES_H_ */
