/* Movable global memory blocks. A locked pointer leads back to its block
 * through GlobalHandle. The caller owns each block until GlobalFree.
 * Thread-safe. */
#ifndef WIN32_MEMORY_H_
#define WIN32_MEMORY_H_

#include "win32/types.h"

#define GMEM_FIXED 0x0000
#define GMEM_MOVEABLE 0x0002
#define GMEM_ZEROINIT 0x0040
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)

W32_BEGIN_DECLS

/* Null (ERROR_NOT_ENOUGH_MEMORY) when the block cannot be had. */
W32_API HGLOBAL WINAPI GlobalAlloc(UINT flags, SIZE_T bytes);
/* The block's memory; null with ERROR_INVALID_HANDLE for a handle that is no
 * block, ERROR_DISCARDED for a movable block of zero bytes. */
W32_API LPVOID WINAPI GlobalLock(HGLOBAL block);
/* Non-zero while the block stays locked by an earlier GlobalLock. */
W32_API BOOL WINAPI GlobalUnlock(HGLOBAL block);
/* The block of a pointer that GlobalLock returned; null for any other. */
W32_API HGLOBAL WINAPI GlobalHandle(LPCVOID pointer);
/* Null on success, else the block. */
W32_API HGLOBAL WINAPI GlobalFree(HGLOBAL block);

W32_END_DECLS

#endif /* WIN32_MEMORY_H_ */
