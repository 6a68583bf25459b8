/* The calling process. Thread-safe. */
#ifndef WIN32_PROCESS_H_
#define WIN32_PROCESS_H_

#include "win32/types.h"

W32_BEGIN_DECLS

/* The ID of the calling process, unique among running processes. */
W32_API DWORD WINAPI GetCurrentProcessId(void);

W32_END_DECLS

#endif /* WIN32_PROCESS_H_ */
