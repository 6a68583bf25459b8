/* Modules loaded at run time. A Windows module name maps to the platform's
 * ("dtsdll.dll" is loaded as "libdtsdll.so"), searched as the dynamic linker
 * does: LD_LIBRARY_PATH first, then the folder of the module that asks. Each
 * LoadLibraryA reference is the caller's until FreeLibrary. Thread-safe. */
#ifndef WIN32_MODULES_H_
#define WIN32_MODULES_H_

#include "win32/types.h"

#define DLL_PROCESS_DETACH 0
#define DLL_PROCESS_ATTACH 1
#define DLL_THREAD_ATTACH 2
#define DLL_THREAD_DETACH 3

W32_BEGIN_DECLS

/* Null and ERROR_MOD_NOT_FOUND when the module cannot be found or loaded. */
W32_API HMODULE WINAPI LoadLibraryA(LPCSTR name);
/* Null and ERROR_PROC_NOT_FOUND for a missing export. */
W32_API FARPROC WINAPI GetProcAddress(HMODULE module, LPCSTR name);
W32_API BOOL WINAPI FreeLibrary(HMODULE module);

/* Full path of module's file (null: the program's), cut to size - 1
 * characters plus null; returns the characters copied, or size with
 * ERROR_INSUFFICIENT_BUFFER when cut; 0 on failure. */
W32_API DWORD WINAPI GetModuleFileNameA(HMODULE module, LPSTR path, DWORD size);

/* POSIX only: the instance handle of the loaded module that holds address,
 * or null. A library's load-time constructor passes one of its own
 * addresses to learn its module instance handle. */
W32_API HMODULE W32_ModuleFromAddress(const void* address);

W32_END_DECLS

#endif /* WIN32_MODULES_H_ */
