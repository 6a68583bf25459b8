// Registry and file-system helpers of the base utility library. They keep no
// state of their own and are as thread-safe as the registry, file and window
// functions they call.
#ifndef BASEUTIL_UTIL_H_
#define BASEUTIL_UTIL_H_

#include "baseutil/export.h"
#include "win32/types.h"

// The product's key below HKEY_LOCAL_MACHINE under which every machine-wide
// setting lies.
#define BASEUTIL_BASE_MACHINE_KEY "Software\\idxlib"

// Opens sub_key (backslash-separated, may be empty) below the base machine
// key with rights to query and set values and to enumerate and delete
// sub-keys, creating missing keys. Null on failure. Close with Reg_CloseKey.
BASEUTIL_API HKEY Reg_OpenBaseMachineKey(const char* sub_key);
// Closes a key; null does nothing.
BASEUTIL_API void Reg_CloseKey(HKEY key);

// Non-zero when path names an existing folder (a file: 0).
BASEUTIL_API int UTIL_DirExists(const char* path);
// Non-zero when path names an existing file (a folder: 0).
BASEUTIL_API int UTIL_FileExists(const char* path);

// Centres window over its owner (a child: over its parent's client area;
// no owner: over the screen), keeping a top-level window on the screen.
// Size, z-order and activation stay. Non-zero when it was moved; an
// invalid window: 0, nothing done.
BASEUTIL_API int UTIL_CenterPopup(HWND window);

#endif  // BASEUTIL_UTIL_H_
