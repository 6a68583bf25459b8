/* Mouse cursors. Without a display the current cursor is a value per
 * process that tests can observe. The system cursors belong to the layer and
 * are never destroyed. Thread-safe. */
#ifndef WIN32_CURSOR_H_
#define WIN32_CURSOR_H_

#include "win32/types.h"

#define IDC_ARROW MAKEINTRESOURCEA(32512)
#define IDC_WAIT MAKEINTRESOURCEA(32514)

W32_BEGIN_DECLS

/* With a null instance, the system cursor named by the ID; null otherwise. */
W32_API HCURSOR WINAPI LoadCursorA(HINSTANCE instance, LPCSTR name);
/* Makes cursor current and returns the previous one. */
W32_API HCURSOR WINAPI SetCursor(HCURSOR cursor);
/* POSIX only: the current cursor, for tests. */
W32_API HCURSOR W32_GetCurrentCursor(void);

W32_END_DECLS

#endif /* WIN32_CURSOR_H_ */
