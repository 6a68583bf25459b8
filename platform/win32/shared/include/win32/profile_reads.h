/* The layer's own profile service: a burst of reads of one profile file
 * that looks at the file once (libidxwin32, idxwin32.dll). Usable from C. */
#ifndef WIN32_PROFILE_READS_H_
#define WIN32_PROFILE_READS_H_

#include "win32/types.h"

W32_BEGIN_DECLS

/* Between W32_BeginProfileReads(file) and the matching
 * W32_EndProfileReads(file), the profile reads of the calling thread that
 * name `file` by the same text all see the file as it was at the first of
 * them: the file is looked at (and read, when it changed) once, not again
 * for each key. Other files, and other threads, are read as always. Pairs
 * nest; a null file is ignored. On Windows both are no-ops. */
W32_API void WINAPI W32_BeginProfileReads(LPCSTR file);
W32_API void WINAPI W32_EndProfileReads(LPCSTR file);

W32_END_DECLS

#endif /* WIN32_PROFILE_READS_H_ */
