/* The one header through which idxlib and its platform layers reach the
 * operating system services they are written against, on Windows: the
 * system's own <windows.h>, and the few services this layer adds
 * (libidxwin32, idxwin32.dll). */
#ifndef WIN32_WIN32_H_
#define WIN32_WIN32_H_

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <stddef.h>

#include "win32/export.h"
#include "win32/profile_reads.h"
#include "win32/registry_reads.h"
#include "win32/registry_values.h"

W32_BEGIN_DECLS

/* Non-zero when name fits the DOS pattern, without regard to case, by the
 * rules of FindFirstFileA ('*' any run, '?' one character, "*.*" every
 * name, a trailing ".*" also the name without extension). */
W32_API BOOL W32_MatchDosPattern(LPCSTR pattern, LPCSTR name);

/* Non-zero when the first `count` bytes of a and b name the same thing to
 * the file system: here without regard to case, as the file system folds
 * it. REQUIRES: both hold at least `count` bytes; null texts give 0. */
W32_API BOOL W32_SamePathText(LPCSTR a, LPCSTR b, size_t count);

/* Non-zero when `path` names the very file that the file handle `file` has
 * open; 0 when the path is gone, names another file, cannot be looked at,
 * or `file` is not a file handle. */
W32_API BOOL W32_PathNamesOpenFileA(HANDLE file, LPCSTR path);

/* GetFileAttributesA without FILE_ATTRIBUTE_READONLY (FILE_ATTRIBUTE_NORMAL
 * where no other attribute is left), for callers that only ask whether a
 * path is a file or a folder. Errors as GetFileAttributesA's. */
W32_API DWORD W32_GetPathKindA(LPCSTR path);
/* W32_GetPathKindA that also gives the last modification of what the path
 * names in *last_write (when not null), from the same call; *last_write is
 * left alone when the call fails. */
W32_API DWORD W32_GetPathKindAndTimeA(LPCSTR path, FILETIME* last_write);

/* Non-zero when `function` points into committed memory that may be run
 * (IsBadCodePtr only checks that the memory can be read: data passes it). */
W32_API BOOL W32_IsCodeAddress(FARPROC function);

/* The module that holds the address (a function or data of it), or null. */
W32_API HMODULE W32_ModuleFromAddress(const void* address);

/* The cursor now set for the calling thread's input. */
W32_API HCURSOR W32_GetCurrentCursor(void);

W32_END_DECLS

#endif /* WIN32_WIN32_H_ */
