/* Windows, dialogs and per-thread message queues, without a display. The
 * window manager keeps every window as a record (class, text, styles,
 * position, visibility, enabled state, z-order, owner) in a table shared by
 * the process; a handle that is not in the table is refused with
 * ERROR_INVALID_WINDOW_HANDLE, never followed. Nothing is drawn: a rendering
 * reads the same records. All functions are thread-safe; window procedures
 * are always called without any lock of the layer held. Usable from C. */
#ifndef WIN32_WINDOW_H_
#define WIN32_WINDOW_H_

#include "win32/resources.h"
#include "win32/types.h"

typedef struct HMENU__* HMENU;
typedef struct HICON__* HICON;
typedef struct HBRUSH__* HBRUSH;

typedef LRESULT (*WNDPROC)(HWND, UINT, WPARAM, LPARAM);
typedef INT_PTR (*DLGPROC)(HWND, UINT, WPARAM, LPARAM);

typedef struct tagPOINT {
  LONG x;
  LONG y;
} POINT, *LPPOINT;

typedef struct tagRECT {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
} RECT, *LPRECT;
typedef const RECT* LPCRECT;

typedef struct tagMSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time; /* milliseconds of a monotonic clock, as GetTickCount */
  POINT pt;   /* no pointer exists: always 0, 0 */
} MSG, *LPMSG;

/* What WM_NCCREATE and WM_CREATE carry in lParam. */
typedef struct tagCREATESTRUCTA {
  LPVOID lpCreateParams;
  HINSTANCE hInstance;
  HMENU hMenu;
  HWND hwndParent;
  int cy;
  int cx;
  int y;
  int x;
  LONG style;
  LPCSTR lpszName;
  LPCSTR lpszClass;
  DWORD dwExStyle;
} CREATESTRUCTA, *LPCREATESTRUCTA;

/* Of a class only the procedure, the extra bytes per window, the instance
 * and the name are kept; the other fields are accepted and ignored. */
typedef struct tagWNDCLASSA {
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra; /* 0 to 1024 */
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCSTR lpszMenuName;
  LPCSTR lpszClassName;
} WNDCLASSA, *LPWNDCLASSA;

#define MAKEWPARAM(l, h) ((WPARAM)(DWORD)MAKELONG(l, h))
#define MAKELPARAM(l, h) ((LPARAM)(DWORD)MAKELONG(l, h))
#define MAKELRESULT(l, h) ((LRESULT)(DWORD)MAKELONG(l, h))
#define MAKEINTATOM(i) ((LPSTR)((ULONG_PTR)((WORD)(i))))

/* Messages. */
#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_ENABLE 0x000A
#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E
#define WM_CLOSE 0x0010
#define WM_QUIT 0x0012
#define WM_SHOWWINDOW 0x0018
#define WM_NCCREATE 0x0081
#define WM_NCDESTROY 0x0082
#define WM_KEYFIRST 0x0100
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
#define WM_SYSKEYDOWN 0x0104
#define WM_SYSKEYUP 0x0105
#define WM_KEYLAST 0x0109
#define WM_INITDIALOG 0x0110
#define WM_COMMAND 0x0111
#define WM_USER 0x0400
#define WM_APP 0x8000

/* Button messages and notifications. */
#define BM_SETSTYLE 0x00F4
#define BM_CLICK 0x00F5
#define BN_CLICKED 0
#define BS_TYPEMASK 0x0000000FL

/* Dialog messages and command IDs. */
#define DM_GETDEFID (WM_USER + 0)
#define DM_SETDEFID (WM_USER + 1)
#define DC_HASDEFID 0x534B
#define IDOK 1
#define IDCANCEL 2

/* Virtual keys. */
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_RETURN 0x0D
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_NUMPAD0 0x60
#define VK_NUMPAD9 0x69

/* PeekMessageA. */
#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001
#define PM_NOYIELD 0x0002

/* ShowWindow. */
#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_NORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOWMAXIMIZED 3
#define SW_MAXIMIZE 3
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_SHOWMINNOACTIVE 7
#define SW_SHOWNA 8
#define SW_RESTORE 9
#define SW_SHOWDEFAULT 10
#define SW_FORCEMINIMIZE 11

/* GetWindow. */
#define GW_HWNDFIRST 0
#define GW_HWNDLAST 1
#define GW_HWNDNEXT 2
#define GW_HWNDPREV 3
#define GW_OWNER 4
#define GW_CHILD 5

/* SetWindowPos. */
#define HWND_TOP ((HWND)0)
#define HWND_BOTTOM ((HWND)1)
#define SWP_NOSIZE 0x0001
#define SWP_NOMOVE 0x0002
#define SWP_NOZORDER 0x0004
#define SWP_NOREDRAW 0x0008
#define SWP_NOACTIVATE 0x0010
#define SWP_SHOWWINDOW 0x0040
#define SWP_HIDEWINDOW 0x0080

/* GetSystemMetrics. */
#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define SM_CYCAPTION 4
#define SM_CXBORDER 5
#define SM_CYBORDER 6
#define SM_CXDLGFRAME 7
#define SM_CYDLGFRAME 8

/* Styles beyond those of resource scripts. */
#define WS_MINIMIZE 0x20000000L
#define WS_MAXIMIZE 0x01000000L
#define WS_EX_DLGMODALFRAME 0x00000001L
#define DS_ABSALIGN 0x01L
#define DS_CENTER 0x0800L

#define CW_USEDEFAULT ((int)0x80000000)

/* Window data. The pointer-sized slots (GWLP_*, DWLP_*) go through the Ptr
 * functions; as on Windows, their 32-bit names exist only where a pointer
 * has 32 bits. The DWLP_* offsets lie in the extra bytes of a dialog. */
#define GWL_EXSTYLE (-20)
#define GWL_STYLE (-16)
#define GWL_ID (-12)
#define GWLP_USERDATA (-21)
#define GWLP_ID (-12)
#define GWLP_HWNDPARENT (-8)
#define GWLP_HINSTANCE (-6)
#define GWLP_WNDPROC (-4)
#define DWLP_MSGRESULT 0
#define DWLP_DLGPROC (DWLP_MSGRESULT + sizeof(LRESULT))
#define DWLP_USER (DWLP_DLGPROC + sizeof(DLGPROC))
#if UINTPTR_MAX == 0xFFFFFFFFu
#define GWL_USERDATA GWLP_USERDATA
#define GWL_HWNDPARENT GWLP_HWNDPARENT
#define GWL_HINSTANCE GWLP_HINSTANCE
#define GWL_WNDPROC GWLP_WNDPROC
#define DWL_MSGRESULT 0
#define DWL_DLGPROC 4
#define DWL_USER 8
#endif

#define ERROR_TLW_WITH_WSCHILD 1406L
#define ERROR_CANNOT_FIND_WND_CLASS 1407L
#define ERROR_CLASS_ALREADY_EXISTS 1410L
#define ERROR_INVALID_INDEX 1413L
#define ERROR_CONTROL_ID_NOT_FOUND 1421L
#define ERROR_INVALID_THREAD_ID 1444L
#define ERROR_NOT_ENOUGH_QUOTA 1816L

W32_BEGIN_DECLS

/* --- Classes and windows ------------------------------------------------ */

/* Registers a window class under lpszClassName (compared without case, one
 * name space for the process) with its procedure and extra bytes. Returns
 * its atom, or 0: ERROR_CLASS_ALREADY_EXISTS, ERROR_INVALID_PARAMETER. The
 * predefined classes "STATIC", "BUTTON" and "#32770" (dialogs) exist from
 * the start. */
W32_API ATOM WINAPI RegisterClassA(const WNDCLASSA* window_class);

/* Creates a window. class_name names a registered class (or its atom via
 * MAKEINTATOM); any other name gives a window of that name with
 * DefWindowProcA as procedure. With WS_CHILD, parent is the parent and menu
 * the control ID; otherwise parent is the owner (its top-level window is
 * taken) and may be null. Top-level coordinates are screen pixels, child
 * coordinates pixels of the parent's client area; CW_USEDEFAULT gives 0, 0
 * and 800 x 600. Sends WM_NCCREATE (0: creation fails) and WM_CREATE (-1:
 * creation fails) with a CREATESTRUCTA; a top-level window created with
 * WS_VISIBLE is then shown and activated. The window belongs to the calling
 * thread. Null on failure: ERROR_CANNOT_FIND_WND_CLASS (null name, or a
 * name or atom of no registered or predefined class), ERROR_TLW_WITH_WSCHILD,
 * ERROR_INVALID_WINDOW_HANDLE (parent). */
W32_API HWND WINAPI CreateWindowExA(DWORD ex_style, LPCSTR class_name, LPCSTR window_name,
                                    DWORD style, int x, int y, int width, int height,
                                    HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);

/* Destroys window: first the top-level windows it owns, then hides it,
 * sends WM_DESTROY to it and then to its children (parent first), then
 * WM_NCDESTROY (children first). Messages posted to the destroyed windows
 * are dropped and their handles become invalid. Only the creating thread
 * may destroy a window (ERROR_ACCESS_DENIED). Called again for a window
 * being destroyed, it does nothing and answers TRUE. */
W32_API BOOL WINAPI DestroyWindow(HWND window);

/* Whether window names a window that exists (also while it receives
 * WM_DESTROY and WM_NCDESTROY). Never fails for a garbage value. */
W32_API BOOL WINAPI IsWindow(HWND window);
/* Whether child is a child (or a child of a child...) of parent. */
W32_API BOOL WINAPI IsChild(HWND parent, HWND child);

/* Enables or disables window (its WS_DISABLED bit) and sends WM_ENABLE
 * when the state changes. Answers non-zero when the window was disabled
 * before, 0 when it was enabled (and on failure). */
W32_API BOOL WINAPI EnableWindow(HWND window, BOOL enable);
/* Whether window itself is enabled; its parent's state does not count. */
W32_API BOOL WINAPI IsWindowEnabled(HWND window);

/* Shows, hides, minimises or maximises window (the WS_VISIBLE, WS_MINIMIZE
 * and WS_MAXIMIZE bits). Sends WM_SHOWWINDOW before the visibility changes.
 * The commands that activate (SW_SHOW, SW_SHOWNORMAL, SW_SHOWMAXIMIZED,
 * SW_SHOWMINIMIZED, SW_RESTORE, SW_SHOWDEFAULT) make a top-level window the
 * foreground window, at the top of the z-order. Answers non-zero when the
 * window was visible before, 0 when it was hidden (and on failure). */
W32_API BOOL WINAPI ShowWindow(HWND window, int command);
/* Whether window and all its parents have WS_VISIBLE. */
W32_API BOOL WINAPI IsWindowVisible(HWND window);

/* The parent of a child window; for a top-level WS_POPUP window its owner;
 * otherwise null. */
W32_API HWND WINAPI GetParent(HWND window);
/* The window in relation `command` (GW_*) to window: siblings in z-order
 * (top first; children in creation order), the owner, the top child. Null
 * when there is none (no error) or on failure. */
W32_API HWND WINAPI GetWindow(HWND window, UINT command);
/* The top child of parent; with a null parent the top top-level window. */
W32_API HWND WINAPI GetTopWindow(HWND parent);
/* The first top-level window, in z-order, whose class name and text match
 * class_name and window_name (without case; null matches any). class_name
 * may also be a class atom (MAKEINTATOM); an atom of no class gives null with
 * ERROR_CANNOT_FIND_WND_CLASS, no match ERROR_FILE_NOT_FOUND. */
W32_API HWND WINAPI FindWindowA(LPCSTR class_name, LPCSTR window_name);
/* Copies window's class name into buffer (size characters, null included),
 * cut to fit; returns the characters copied, 0 on failure. */
W32_API int WINAPI GetClassNameA(HWND window, LPSTR buffer, int size);

/* Sends WM_SETTEXT (null text: empty). Non-zero on success. */
W32_API BOOL WINAPI SetWindowTextA(HWND window, LPCSTR text);
/* Sends WM_GETTEXT: at most size - 1 characters and the null into buffer;
 * returns the characters copied. 0 on failure, buffer then "" when size is
 * at least 1. */
W32_API int WINAPI GetWindowTextA(HWND window, LPSTR buffer, int size);
/* Sends WM_GETTEXTLENGTH: the length of the text, 0 on failure. */
W32_API int WINAPI GetWindowTextLengthA(HWND window);

/* The window data: GWL_STYLE, GWL_EXSTYLE, GWL_ID and the extra bytes at
 * offsets 0 and up (32 bits each here); with the Ptr forms also
 * GWLP_USERDATA, GWLP_WNDPROC, GWLP_HINSTANCE, GWLP_HWNDPARENT (the owner of
 * a top-level window; read-only for a child) and pointer-sized extra bytes,
 * the DWLP_* slots of a dialog among them. Set answers the previous value.
 * Changing the style changes the state it holds (visibility, enabled) and
 * sends nothing. 0 on failure: ERROR_INVALID_INDEX (index or offset
 * outside the window's data), ERROR_INVALID_WINDOW_HANDLE; as on Windows, a
 * previous value of 0 does not clear the last error. */
W32_API LONG WINAPI GetWindowLongA(HWND window, int index);
W32_API LONG WINAPI SetWindowLongA(HWND window, int index, LONG value);
W32_API LONG_PTR WINAPI GetWindowLongPtrA(HWND window, int index);
W32_API LONG_PTR WINAPI SetWindowLongPtrA(HWND window, int index, LONG_PTR value);

/* Z-order and activation: there is one foreground window for the process.
 * Both make the top-level window of window the foreground window at the top
 * of the z-order, with the windows it owns above it; a child also moves to
 * the top of its siblings. Non-zero on success. */
W32_API BOOL WINAPI SetForegroundWindow(HWND window);
W32_API BOOL WINAPI BringWindowToTop(HWND window);
/* The foreground window, or null. */
W32_API HWND WINAPI GetForegroundWindow(void);

/* --- Positions ---------------------------------------------------------- */

/* The virtual screen is 1920 x 1080 pixels; a caption is 19 pixels high, a
 * dialog frame 3 and a border 1 pixel wide. Other indexes: 0. */
W32_API int WINAPI GetSystemMetrics(int index);
/* The window's rectangle in screen pixels. */
W32_API BOOL WINAPI GetWindowRect(HWND window, LPRECT rect);
/* The client area: 0, 0 and its width and height. The frame is the border
 * or dialog frame and the caption that the styles ask for. */
W32_API BOOL WINAPI GetClientRect(HWND window, LPRECT rect);
/* Moves and sizes window (coordinates as for CreateWindowExA; negative
 * sizes count as 0). repaint is accepted; nothing is drawn. */
W32_API BOOL WINAPI MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);
/* Moves, sizes, orders (after insert_after, a sibling, or HWND_TOP,
 * HWND_BOTTOM), shows or hides window as flags (SWP_*) say; without
 * SWP_NOACTIVATE a top-level window becomes the foreground window. */
W32_API BOOL WINAPI SetWindowPos(HWND window, HWND insert_after, int x, int y, int width,
                                 int height, UINT flags);

/* --- Messages ------------------------------------------------------------ */

/* Calls window's procedure at once, on the calling thread (also for a
 * window of another thread: there is no marshalling), and answers its
 * result. 0 on failure. */
W32_API LRESULT WINAPI SendMessageA(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
/* The default handling: WM_NCCREATE (TRUE), WM_SETTEXT, WM_GETTEXT,
 * WM_GETTEXTLENGTH, WM_CLOSE (destroys the window); other messages 0. */
W32_API LRESULT WINAPI DefWindowProcA(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

/* The calling thread's identifier in this layer: non-zero, unique for the
 * life of the process. */
W32_API DWORD WINAPI GetCurrentThreadId(void);

/* Queues a message for the thread that created window; a null window
 * queues a thread message for the calling thread. The queue holds at most
 * 10000 messages (then ERROR_NOT_ENOUGH_QUOTA). Any thread may post. */
W32_API BOOL WINAPI PostMessageA(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
/* Queues a thread message (null window) for thread, which must have used
 * this layer and still run (else ERROR_INVALID_THREAD_ID). */
W32_API BOOL WINAPI PostThreadMessageA(DWORD thread, UINT message, WPARAM wparam, LPARAM lparam);
/* Asks the calling thread to quit: WM_QUIT with exit_code as wParam is
 * returned once no other posted message matches a retrieval, whatever the
 * retrieval's range. */
W32_API void WINAPI PostQuitMessage(int exit_code);

/* Takes the first message of the calling thread's queue that matches:
 * window null: any; (HWND)-1: thread messages only; else messages of that
 * window and its children. first..last: the range of message values (both
 * 0: all). With PM_REMOVE the message leaves the queue, with PM_NOREMOVE it
 * stays; PM_NOYIELD is accepted. Answers FALSE at once when none matches. */
W32_API BOOL WINAPI PeekMessageA(LPMSG msg, HWND window, UINT first, UINT last, UINT remove);
/* As PeekMessageA with PM_REMOVE, but waits for a message. Answers 0 for
 * WM_QUIT, -1 on failure (invalid window or msg), else non-zero. */
W32_API BOOL WINAPI GetMessageA(LPMSG msg, HWND window, UINT first, UINT last);
/* For WM_KEYDOWN of a character key (letters as lower case, digits, space,
 * Enter, Esc, Backspace, Tab) puts WM_CHAR for the same window at the head
 * of the calling thread's queue. Non-zero for every key message. */
W32_API BOOL WINAPI TranslateMessage(const MSG* msg);
/* Calls the procedure of msg's window with the message and answers its
 * result; thread messages are not dispatched (0). */
W32_API LRESULT WINAPI DispatchMessageA(const MSG* msg);

/* --- Dialogs ------------------------------------------------------------- */

/* Creates a modeless dialog from the template `name` of instance (see
 * W32_FindDialogResource) with all its controls, their IDs, texts and
 * styles. Template units are dialog units of a 6 x 13 pixel base (the base
 * of an 8-point dialog font at 96 dpi): x pixels = x * 6 / 4 and y pixels =
 * y * 13 / 8, rounded; the template size is the client area. Its position
 * is relative to the owner's client area (DS_ABSALIGN: to the screen; no
 * owner: the screen), DS_CENTER centres it on the screen. The owner's
 * top-level window owns the dialog. Sends WM_INITDIALOG with the first
 * enabled visible tab-stop control and `init`, then shows the dialog when
 * the template has WS_VISIBLE: otherwise it stays hidden. Null on failure:
 * ERROR_RESOURCE_NAME_NOT_FOUND, ERROR_INVALID_WINDOW_HANDLE (owner),
 * ERROR_CANNOT_FIND_WND_CLASS (a control's class), or when the dialog
 * procedure destroyed the dialog during WM_INITDIALOG. */
W32_API HWND WINAPI CreateDialogParamA(HINSTANCE instance, LPCSTR name, HWND owner,
                                       DLGPROC dialog_proc, LPARAM init);
/* The window procedure of dialogs: calls the dialog procedure (DWLP_DLGPROC)
 * first. When that answers non-zero, the result is DWLP_MSGRESULT (for
 * WM_INITDIALOG the answer itself); when it answers 0: WM_CLOSE posts
 * WM_COMMAND MAKEWPARAM(IDCANCEL, BN_CLICKED) with the Cancel control
 * (nothing when that control is disabled), DM_GETDEFID and DM_SETDEFID
 * read and set the default push button, the rest goes to DefWindowProcA. A
 * dialog procedure must not call it. */
W32_API LRESULT WINAPI DefDlgProcA(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);

/* Keyboard handling of dialog for msg, when msg is aimed at dialog or one
 * of its children (else FALSE, msg untouched): Esc sends WM_COMMAND
 * MAKEWPARAM(IDCANCEL, BN_CLICKED) with the Cancel control, Enter the same
 * for the default push button (IDOK without one); when that control exists
 * but is disabled the key is dropped. Every other such message is
 * translated and dispatched. Answers TRUE: the caller must not translate or
 * dispatch msg again. */
W32_API BOOL WINAPI IsDialogMessageA(HWND dialog, LPMSG msg);

/* The child of dialog with control ID id; null on failure
 * (ERROR_CONTROL_ID_NOT_FOUND, ERROR_INVALID_WINDOW_HANDLE). */
W32_API HWND WINAPI GetDlgItem(HWND dialog, int id);
/* The control ID of a child window; 0 on failure or for a top-level. */
W32_API int WINAPI GetDlgCtrlID(HWND window);
/* SetWindowTextA and GetWindowTextA of the control id of dialog. */
W32_API BOOL WINAPI SetDlgItemTextA(HWND dialog, int id, LPCSTR text);
W32_API UINT WINAPI GetDlgItemTextA(HWND dialog, int id, LPSTR buffer, int size);
/* Converts rect from dialog units of dialog into pixels. */
W32_API BOOL WINAPI MapDialogRect(HWND dialog, LPRECT rect);

W32_END_DECLS

#endif /* WIN32_WINDOW_H_ */
