// The library entry and the module instance handle: the library's only
// process-wide state. Written once, when the library is attached to a
// process and before any other entry point can run; only read afterwards.
#ifndef IDXLIB_CORE_LIBRARY_ENTRY_H_
#define IDXLIB_CORE_LIBRARY_ENTRY_H_

#include "core/internal_api.h"
#include "win32/types.h"

// Called by the operating system (on POSIX by the load-time constructor)
// with the library's instance handle. On process attach it stores the
// handle; it does nothing else and reports success for every reason.
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved);

namespace idxlib {

// The library's own module instance handle, or null before the library was
// attached. Its string table, its dialog and its own file are found with it.
IDXLIB_INTERNAL_API HINSTANCE ModuleInstance();

}  // namespace idxlib

#endif  // IDXLIB_CORE_LIBRARY_ENTRY_H_
