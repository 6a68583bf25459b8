// Windows without a display: creation and destruction, state, text, window
// data, z-order and positions. Records live in the window manager; every
// function looks its handle up under the manager's lock and calls window
// procedures only after releasing it.

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <set>
#include <strings.h>

#include "win32/errors.h"
#include "win32/window.h"
#include "window_manager.h"

namespace win32 {

namespace {

// Size of a top-level window created with CW_USEDEFAULT as its width; a child gets 0 by 0 instead.
constexpr int kDefaultWidth = 800;
constexpr int kDefaultHeight = 600;

// Takes the lock itself, so it must not be called with the lock held. It is asked after a window
// procedure has run, since that may have destroyed the window.
bool IsDestroyed(HWND window) {
  WindowManager& manager = WindowManager::Get();
  auto lock = manager.Lock();
  return manager.Find(window) == nullptr;
}

// The children of window, each marked as being destroyed.
std::vector<HWND> ChildrenForDestruction(HWND window) {
  WindowManager& manager = WindowManager::Get();
  auto lock = manager.Lock();
  WindowRecord* record = manager.Find(window);
  if (!record) return {};
  // A copy, because the callers send messages without the lock and a procedure may change the real
  // list meanwhile.
  std::vector<HWND> children = record->children;
  for (HWND child : children) {
    // With the mark set, a procedure that calls DestroyWindow on such a child gets TRUE at once
    // instead of starting a second destruction.
    if (WindowRecord* child_record = manager.Find(child)) child_record->destroying = true;
  }
  return children;
}

// WM_DESTROY reaches a window before its children: while it runs, all
// children still exist.
void SendDestroy(HWND window) {
  SendMessageA(window, WM_DESTROY, 0, 0);
  // The children are listed after the message returns, so those that the procedure created or
  // destroyed while handling it are taken into account.
  for (HWND child : ChildrenForDestruction(window)) SendDestroy(child);
}

// WM_NCDESTROY is the last message of a window, children first.
void SendNcDestroy(HWND window) {
  // For a window A with a child B the whole sequence is WM_DESTROY to A, WM_DESTROY to B,
  // WM_NCDESTROY to B, WM_NCDESTROY to A.
  for (HWND child : ChildrenForDestruction(window)) SendNcDestroy(child);
  SendMessageA(window, WM_NCDESTROY, 0, 0);
}

// Tells whether ShowWindow gives a top-level window the foreground. SW_SHOWMINIMIZED does so
// although the window ends up minimised, while SW_MINIMIZE does not.
bool IsActivatingShow(int command) {
  switch (command) {
    case SW_SHOWNORMAL:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMAXIMIZED:
    case SW_SHOW:
    case SW_RESTORE:
    case SW_SHOWDEFAULT:
      return true;
    default:
      return false;
  }
}

DWORD ApplyShowCommand(DWORD style, int command) {
  // Every command but SW_HIDE makes the window visible, the minimising ones included: a minimised
  // window still carries WS_VISIBLE.
  style = command == SW_HIDE ? (style & ~WS_VISIBLE) : (style | WS_VISIBLE);
  switch (command) {
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
    case SW_FORCEMINIMIZE:
      // Each of the two state bits clears the other, so a window that was maximised is not left
      // with both.
      return (style | WS_MINIMIZE) & ~WS_MAXIMIZE;
    case SW_SHOWMAXIMIZED:
      return (style | WS_MAXIMIZE) & ~WS_MINIMIZE;
    case SW_SHOWNORMAL:
    case SW_RESTORE:
    case SW_SHOWDEFAULT:
      return style & ~(WS_MINIMIZE | WS_MAXIMIZE);
    // The remaining commands, SW_SHOW and SW_HIDE among them, keep the minimised or maximised
    // state. A minimised window that is hidden and shown again with SW_SHOW is still minimised.
    default:
      return style;
  }
}

// A window that is hidden or minimised no longer keeps the foreground: it
// passes to its owner when that is visible.
void LeaveForeground(WindowManager& manager, const WindowRecord& record) {
  // Hiding a window in the background must not take the foreground from another one. The caller
  // holds the lock.
  if (manager.foreground() != record.handle) return;
  WindowRecord* owner = record.owner ? manager.Find(record.owner) : nullptr;
  manager.set_foreground(owner && (owner->look.style & WS_VISIBLE) ? owner->handle : nullptr);
}

bool IsPointerSlot(int index) {
  return index == GWLP_WNDPROC || index == GWLP_HINSTANCE || index == GWLP_HWNDPARENT ||
         index == GWLP_USERDATA;
}

// The 32-bit forms reach a pointer slot only where a pointer has 32 bits.
bool FitsSlot(int index, size_t size) {
  // Non-negative indexes pass here because ExtraInRange checks them. Where LONG_PTR has 8 bytes, a
  // 4-byte access to GWLP_USERDATA is refused, while GWL_STYLE works with either size.
  return index >= 0 || !IsPointerSlot(index) || size == sizeof(LONG_PTR);
}

// Expects an offset that ExtraInRange has accepted. The bytes are copied with memcpy because the
// offset need not be aligned for the type. A 4-byte value is widened with its sign, so 0xFFFFFFFF
// comes back as -1.
LONG_PTR ReadExtra(const WindowRecord& record, int offset, size_t size) {
  if (size == sizeof(LONG)) {
    LONG value;
    std::memcpy(&value, record.extra.data() + offset, sizeof(value));
    return value;
  }
  LONG_PTR value;
  std::memcpy(&value, record.extra.data() + offset, sizeof(value));
  return value;
}

void WriteExtra(WindowRecord& record, int offset, size_t size, LONG_PTR value) {
  if (size == sizeof(LONG)) {
    // Keeps the low 32 bits and writes just those 4 bytes, leaving the neighbouring ones as they
    // were.
    LONG narrow = static_cast<LONG>(value);
    std::memcpy(record.extra.data() + offset, &narrow, sizeof(narrow));
    return;
  }
  std::memcpy(record.extra.data() + offset, &value, sizeof(value));
}

bool ExtraInRange(const WindowRecord& record, int offset, size_t size) {
  // Comparing size with the bytes left avoids a sum that could wrap. With 8 extra bytes, offset 4
  // takes a 4-byte access but not an 8-byte one, and offset 12 already fails the first test. The
  // offset must not be negative, as the cast would turn it into a huge number.
  return static_cast<size_t>(offset) <= record.extra.size() &&
         size <= record.extra.size() - static_cast<size_t>(offset);
}

// The record of window when slot `index` of `size` bytes is one that it has;
// null with the last error set otherwise. REQUIRES: the manager's lock.
WindowRecord* FindSlotOwner(WindowManager& manager, HWND window, int index, size_t size) {
  WindowRecord* record = manager.FindOrFail(window);
  if (!record) return nullptr;
  // A negative index that names no slot passes this test; the switch in GetWindowData or
  // SetWindowData turns it down.
  if (!FitsSlot(index, size) || (index >= 0 && !ExtraInRange(*record, index, size))) {
    SetLastError(ERROR_INVALID_INDEX);
    return nullptr;
  }
  return record;
}

}  // namespace

// Builds the record, enters it in the table hidden, lets the procedure accept or refuse it through
// WM_NCCREATE and WM_CREATE, and shows it last. The class is read again after the messages have
// started, so window_class must not be a reference into the manager's class list, which may move
// once the lock is released.
HWND CreateWindowOfClass(const WindowClass& window_class, DWORD ex_style, LPCSTR window_name,
                         DWORD style, int x, int y, int width, int height, HWND parent, int id,
                         HINSTANCE instance, LPVOID param) {
  // Called before the lock is taken, since it may lock too. It also makes sure that the thread has
  // a queue for the window's posted messages.
  const DWORD thread = CurrentThread();
  const bool child = (style & WS_CHILD) != 0;
  // CW_USEDEFAULT in x decides for both coordinates and y is then ignored; width does the same for
  // height below.
  if (x == CW_USEDEFAULT) x = y = 0;
  if (width == CW_USEDEFAULT) {
    width = child ? 0 : kDefaultWidth;
    height = child ? 0 : kDefaultHeight;
  }
  std::unique_ptr<WindowRecord> record(new (std::nothrow) WindowRecord);
  if (!record) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  record->proc = window_class.proc ? window_class.proc : DefWindowProcA;
  // Fixed at creation: replacing the procedure later through GWLP_WNDPROC leaves this flag as it
  // is.
  record->is_dialog = record->proc == DefDlgProcA;
  record->instance = instance;
  record->thread = thread;
  record->id = child ? id : 0;
  record->look.style = style & ~WS_VISIBLE;  // shown once created
  record->look.ex_style = ex_style;
  // Negative sizes count as 0, so x = 10 with width = -5 gives right = 10. Right is therefore not
  // less than left, and their difference fits a LONG, which SetWindowPos and GetClientRect build
  // on.
  record->look.rect = {x, y, AddCoordinates(x, std::max(width, 0)),
                       AddCoordinates(y, std::max(height, 0))};

  WindowManager& manager = WindowManager::Get();
  HWND handle = nullptr;
  {
    // The parent check and Insert share one hold of the lock, so the parent cannot vanish between
    // them.
    auto lock = manager.Lock();
    if (child && !parent) {
      SetLastError(ERROR_TLW_WITH_WSCHILD);
      return nullptr;
    }
    if (parent && !manager.FindOrFail(parent)) return nullptr;
    if (child) {
      record->parent = parent;
    } else if (parent) {
      // An owner is a top-level window: if the caller names a child, its top-level ancestor
      // becomes the owner.
      record->owner = manager.TopLevelOf(parent);
    }
    try {
      record->look.class_name = window_class.name;
      record->look.text = window_name ? window_name : "";
      // The extra bytes start as zeros, so a slot that was not yet written reads as 0.
      record->extra.assign(static_cast<size_t>(window_class.extra_bytes), 0);
      // The record belongs to the table from here on; the rest of the function works with the
      // handle and looks the record up again.
      handle = manager.Insert(std::move(record));
    } catch (const std::bad_alloc&) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
  }

  // Carries the caller's style, with WS_VISIBLE still in it, although the record does not have
  // that bit yet. It lives on the stack, so a procedure may use the pointer just while it handles
  // the message.
  CREATESTRUCTA create = {param,
                          instance,
                          child ? reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)) : nullptr,
                          parent,
                          height,
                          width,
                          y,
                          x,
                          static_cast<LONG>(style),
                          window_name,
                          window_class.name.c_str(),
                          ex_style};
  // FALSE from WM_NCCREATE or -1 from WM_CREATE refuses the window. After a refused WM_NCCREATE,
  // WM_CREATE is not sent.
  if (!SendMessageA(handle, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&create)) ||
      SendMessageA(handle, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
    // The procedure may have destroyed the window itself before it refused; otherwise it gets the
    // usual WM_DESTROY and WM_NCDESTROY here.
    if (!IsDestroyed(handle)) DestroyWindow(handle);
    return nullptr;
  }
  // A procedure can also destroy its window and still report success, and the caller must not
  // receive a dead handle.
  if (IsDestroyed(handle)) return nullptr;
  if (style & WS_VISIBLE) {
    if (child) {
      // A child just gets the bit, without WM_SHOWWINDOW. A top-level window goes through
      // ShowWindow, which sends that message and activates it.
      auto lock = manager.Lock();
      if (WindowRecord* created = manager.Find(handle)) created->look.style |= WS_VISIBLE;
    } else {
      ShowWindow(handle, SW_SHOW);
    }
  }
  return handle;
}

bool GetWindowData(HWND window, int index, size_t size, LONG_PTR* value) {
  WindowManager& manager = WindowManager::Get();
  auto lock = manager.Lock();
  WindowRecord* record = FindSlotOwner(manager, window, index, size);
  if (!record) return false;
  // Non-negative indexes are byte offsets into the extra bytes, negative ones name fields of the
  // record.
  if (index >= 0) {
    *value = ReadExtra(*record, index, size);
    return true;
  }
  switch (index) {
    // The cast to LONG widens the value with its sign, so a style with the top bit set (WS_POPUP)
    // reads as a negative number.
    case GWL_STYLE:
      *value = static_cast<LONG>(record->look.style);
      return true;
    case GWL_EXSTYLE:
      *value = static_cast<LONG>(record->look.ex_style);
      return true;
    case GWL_ID:
      *value = record->id;
      return true;
    case GWLP_USERDATA:
      *value = record->user_data;
      return true;
    case GWLP_WNDPROC:
      *value = reinterpret_cast<LONG_PTR>(record->proc);
      return true;
    case GWLP_HINSTANCE:
      *value = reinterpret_cast<LONG_PTR>(record->instance);
      return true;
    // One slot serves both relations: a child reports its parent, a top-level window its owner or
    // null.
    case GWLP_HWNDPARENT:
      *value = reinterpret_cast<LONG_PTR>(record->parent ? record->parent : record->owner);
      return true;
    default:
      SetLastError(ERROR_INVALID_INDEX);
      return false;
  }
}

// On success the old value is in *previous and the new one is stored; on failure the slot is
// unchanged and the last error is set. The wrappers pass on *previous.
bool SetWindowData(HWND window, int index, size_t size, LONG_PTR value, LONG_PTR* previous) {
  if (index == GWLP_WNDPROC && !IsRunnable(value)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  WindowManager& manager = WindowManager::Get();
  auto lock = manager.Lock();
  WindowRecord* record = FindSlotOwner(manager, window, index, size);
  if (!record) return false;
  if (index >= 0) {
    // In a dialog this slot holds a procedure that will be called, so it gets the same check as
    // GWLP_WNDPROC. Zero is accepted and leaves the dialog without one. In other windows the same
    // offset is plain data.
    if (record->is_dialog && index == static_cast<int>(DWLP_DLGPROC) && size == sizeof(DLGPROC) &&
        value != 0 && !IsRunnable(value)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return false;
    }
    *previous = ReadExtra(*record, index, size);
    // Has to follow the read above, which saves the old value from the same bytes.
    WriteExtra(*record, index, size, value);
    return true;
  }
  switch (index) {
    case GWL_STYLE:
      *previous = static_cast<LONG>(record->look.style);
      // Replaces all style bits as they are. No message is sent, and z-order and foreground stay
      // as they were.
      record->look.style = static_cast<DWORD>(value);
      return true;
    case GWL_EXSTYLE:
      *previous = static_cast<LONG>(record->look.ex_style);
      record->look.ex_style = static_cast<DWORD>(value);
      return true;
    case GWL_ID:
      *previous = record->id;
      record->id = static_cast<int>(value);
      return true;
    case GWLP_USERDATA:
      *previous = record->user_data;
      record->user_data = value;
      return true;
    case GWLP_WNDPROC:
      *previous = reinterpret_cast<LONG_PTR>(record->proc);
      // SendMessageA reads the procedure afresh for each message, so the next message already goes
      // to the new one.
      record->proc = reinterpret_cast<WNDPROC>(value);
      return true;
    case GWLP_HINSTANCE:
      *previous = reinterpret_cast<LONG_PTR>(record->instance);
      record->instance = reinterpret_cast<HINSTANCE>(value);
      return true;
    case GWLP_HWNDPARENT: {
      HWND owner = reinterpret_cast<HWND>(value);
      // A child has a parent and cannot be given an owner. For an unknown owner FindOrFail has set
      // the last error already, so just the child case sets one here.
      if (record->parent || (owner && !manager.FindOrFail(owner))) {
        if (record->parent) SetLastError(ERROR_INVALID_PARAMETER);
        return false;
      }
      owner = owner ? manager.TopLevelOf(owner) : nullptr;
      // Catches window itself and also its descendants, because TopLevelOf climbs from those to
      // window.
      if (owner == window) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
      }
      *previous = reinterpret_cast<LONG_PTR>(record->owner);
      record->owner = owner;
      return true;
    }
    default:
      SetLastError(ERROR_INVALID_INDEX);
      return false;
  }
}

}  // namespace win32

using win32::WindowManager;
using win32::WindowRecord;

extern "C" {

W32_API ATOM WINAPI RegisterClassA(const WNDCLASSA* window_class) {
  // The order of the tests matters: the name is known to be a pointer to text, not an atom, before
  // its first character is read. From 0 to 1024 extra bytes are accepted.
  if (!window_class || !window_class->lpszClassName || IS_INTRESOURCE(window_class->lpszClassName) ||
      window_class->lpszClassName[0] == '\0' || window_class->cbWndExtra < 0 ||
      window_class->cbWndExtra > 1024 ||
      !win32::IsRunnable(window_class->lpfnWndProc)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  WindowManager& manager = WindowManager::Get();
  auto lock = manager.Lock();
  try {
    // The atom given as 0 is a placeholder that AddClass fills in. When AddClass returns null, it
    // has set the last error.
    const win32::WindowClass* added =
        manager.AddClass({window_class->lpszClassName, window_class->lpfnWndProc,
                          window_class->cbWndExtra, window_class->hInstance, 0});
    return added ? added->atom : 0;
  } catch (const std::bad_alloc&) {
    // Caught here so that no exception leaves a function with C linkage.
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
}

W32_API HWND WINAPI CreateWindowExA(DWORD ex_style, LPCSTR class_name, LPCSTR window_name,
                                    DWORD style, int x, int y, int width, int height,
                                    HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
  if (!class_name) {
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return nullptr;
  }
  // A copy of the class, because FindClass returns a pointer into a list that may move when
  // another class is registered, and the lock is released before the window is made.
  win32::WindowClass window_class;
  {
    WindowManager& manager = WindowManager::Get();
    auto lock = manager.Lock();
    // As on Windows, only a registered or predefined class makes windows:
    // a caller that forgets to register its class fails here as it would
    // there.
    const win32::WindowClass* found = manager.FindClass(class_name);
    if (!found) {
      SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
      return nullptr;
    }
    try {
      window_class = *found;
    } catch (const std::bad_alloc&) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
  }
  // For a child the menu argument carries the control ID; CreateWindowOfClass ignores the number
  // for a top-level window.
  const int id = static_cast<int>(reinterpret_cast<INT_PTR>(menu));
  return win32::CreateWindowOfClass(window_class, ex_style, window_name, style, x, y, width,
                                    height, parent, id, instance, param);
}

// Works in stages, with the lock released whenever a procedure runs: mark the window, destroy the
// windows it owns, hide it, send WM_DESTROY and WM_NCDESTROY down the tree, and then remove the
// records. Handles stay valid until that last step, so procedures can still query their windows.
W32_API BOOL WINAPI DestroyWindow(HWND window) {
  const DWORD thread = win32::CurrentThread();
  WindowManager& manager = WindowManager::Get();
  std::vector<HWND> owned;
  {
    auto lock = manager.Lock();
    WindowRecord* record = manager.FindOrFail(window);
    if (!record) return FALSE;
    // Windows can be destroyed just by the thread that created them.
    if (record->thread != thread) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    // Reached when a procedure calls DestroyWindow on its own window during WM_DESTROY: the outer
    // call finishes the work, and without this test the two would recurse without end.
    if (record->destroying) return TRUE;
    record->destroying = true;
    for (HWND candidate : manager.top_level()) {
      WindowRecord* other = manager.Find(candidate);
      // Owned windows of other threads are passed over, as this thread may not destroy them;
      // RemoveTree later clears their owner.
      if (!record->parent && other->owner == window && other->thread == thread) {
        owned.push_back(candidate);
      }
    }
  }
  // A window in this list may be gone by its turn, destroyed by the procedure of an earlier one;
  // the call then fails and the loop goes on.
  for (HWND owned_window : owned) DestroyWindow(owned_window);
  {
    auto lock = manager.Lock();
    // Hides the window before its last messages. The foreground is left alone, because the end of
    // this function still asks whether the window had it.
    if (WindowRecord* record = manager.Find(window)) record->look.style &= ~WS_VISIBLE;
  }
  win32::SendDestroy(window);
  win32::SendNcDestroy(window);
  auto lock = manager.Lock();
  WindowRecord* record = manager.Find(window);
  // The procedures ran without the lock and may have removed the window with its parent.
  if (!record) return TRUE;
  // Owner and foreground are read before RemoveTree, which frees the record and clears the
  // foreground.
  const HWND owner = record->owner;
  const bool was_foreground = manager.foreground() == window;
  manager.RemoveTree(window);
  // As on Windows, closing the active window activates its owner.
  if (was_foreground && owner && manager.Find(owner)) manager.Activate(owner);
  return TRUE;
}

// Uses Find, not FindOrFail: an unknown handle is a normal answer here and leaves the last error
// alone.
W32_API BOOL WINAPI IsWindow(HWND window) {
  WindowManager& manager = WindowManager::Get();
  auto lock = manager.Lock();
  return manager.Find(window) ? TRUE : FALSE;
}

W32_API BOOL WINAPI IsChild(HWND parent, HWND child) {
  WindowManager& manager = WindowManager::Get();
  auto lock = manager.Lock();
  // True at any depth, so a grandchild counts too; a window is not a child of itself.
  return manager.Find(parent) && manager.IsDescendant(parent, child) ? TRUE : FALSE;
}

// Returns whether the window was disabled before, not whether the call worked. WM_ENABLE is sent
// when the state really changes: enabling a disabled window sends it, enabling an enabled one does
// not.
W32_API BOOL WINAPI EnableWindow(HWND window, BOOL enable) {
  WindowManager& manager = WindowManager::Get();
  bool was_disabled;
  {
    auto lock = manager.Lock();
    WindowRecord* record = manager.FindOrFail(window);
    if (!record) return FALSE;
    was_disabled = (record->look.style & WS_DISABLED) != 0;
    if (enable) {
      record->look.style &= ~WS_DISABLED;
    } else {
      record->look.style |= WS_DISABLED;
    }
  }
  // WM_ENABLE follows the change, so the window already sees its new state.
  if (was_disabled == (enable != FALSE)) SendMessageA(window, WM_ENABLE, enable ? TRUE : FALSE, 0);
  return was_disabled ? TRUE : FALSE;
}

W32_API BOOL WINAPI IsWindowEnabled(HWND window) {
  WindowManager& manager = WindowManager::Get();
  auto lock = manager.Lock();
  WindowRecord* record = manager.FindOrFail(window);
  // Looks at the window's own bit; a disabled parent does not make its child count as disabled.
  return record && !(record->look.style & WS_DISABLED) ? TRUE : FALSE;
}

// Returns whether the window was visible before, judged by its own WS_VISIBLE bit without regard
// to its parents.
W32_API BOOL WINAPI ShowWindow(HWND window, int command) {
  if (command < SW_HIDE || command > SW_FORCEMINIMIZE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  WindowManager& manager = WindowManager::Get();
  bool was_visible;
  {
    auto lock = manager.Lock();
    WindowRecord* record = manager.FindOrFail(window);
    if (!record) return FALSE;
    was_visible = (record->look.style & WS_VISIBLE) != 0;
  }
  const bool show = command != SW_HIDE;
  // WM_SHOWWINDOW comes before the change, as Windows sends it.
  if (show != was_visible) SendMessageA(window, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
  auto lock = manager.Lock();
  // Looked up again, because the procedure that received WM_SHOWWINDOW may have destroyed the
  // window and with it the earlier record.
  WindowRecord* record = manager.Find(window);
  if (!record) return was_visible ? TRUE : FALSE;
  record->look.style = win32::ApplyShowCommand(record->look.style, command);
  // Children do not take part in the foreground. For top-level windows the activating commands are
  // tested first, so SW_SHOWMINIMIZED takes the foreground while SW_MINIMIZE gives it up. A
  // command that shows without activating changes neither foreground nor z-order.
  if (!record->parent) {
    if (win32::IsActivatingShow(command)) {
      manager.Activate(window);
    } else if (!show || (record->look.style & WS_MINIMIZE)) {
      win32::LeaveForeground(manager, *record);
    }
  }
  return was_visible ? TRUE : FALSE;
}

W32_API BOOL WINAPI IsWindowVisible(HWND window) {
  WindowManager& manager = WindowManager::Get();
  auto lock = manager.Lock();
  WindowRecord* record = manager.FindOrFail(window);
  if (!record) return FALSE;
  // A child is visible when it and each of its parents have the bit: a child shown inside a hidden
  // window gives FALSE. Owners are not consulted.
  for (; record; record = record->parent ? manager.Find(record->parent) : nullptr) {
    if (!(record->look.style & WS_VISIBLE)) return FALSE;
  }
  return TRUE;
}

W32_API HWND WINAPI GetParent(HWND window) {
  WindowManager& manager = WindowManager::Get();
  auto lock = manager.Lock();
  WindowRecord* record = manager.FindOrFail(window);
  if (!record) return nullptr;
  if (record->parent) return record->parent;
  // An owner is reported just for WS_POPUP windows; GetWindow with GW_OWNER reports it for any
  // top-level window.
  return (record->look.style & WS_POPUP) ? record->owner : nullptr;
}

W32_API HWND WINAPI GetWindow(HWND window, UINT command) {
  WindowManager& manager = WindowManager::Get();
  auto lock = manager.Lock();
  WindowRecord* record = manager.FindOrFail(window);
  if (!record) return nullptr;
  // Owner and first child come from the record itself, so these two commands are answered before
  // the sibling list is needed.
  if (command == GW_OWNER) return record->parent ? nullptr : record->owner;
  if (command == GW_CHILD) return record->children.empty() ? nullptr : record->children.front();
  const std::vector<HWND>* siblings = manager.SiblingsOf(*record);
  if (!siblings || siblings->empty()) return nullptr;
  // The list runs top first, so next means below and previous means above: in C, B, A the window
  // after B is A and the one before it is C. At either end the answer is null.
  auto position = std::find(siblings->begin(), siblings->end(), window);
  switch (command) {
    case GW_HWNDFIRST:
      return siblings->front();
    case GW_HWNDLAST:
      return siblings->back();
    case GW_HWNDNEXT:
      return position + 1 < siblings->end() ? *(position + 1) : nullptr;
    case GW_HWNDPREV:
      return position != siblings->begin() ? *(position - 1) : nullptr;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
  }
}

W32_API HWND WINAPI GetTopWindow(HWND parent) {
  WindowManager& manager = WindowManager::Get();
  auto lock = manager.Lock();
  // A null parent stands for the screen, so the answer is the highest top-level window.
  if (!parent) return manager.top_level().empty() ? nullptr : manager.top_level().front();
  WindowRecord* record = manager.FindOrFail(parent);
  if (!record || record->children.empty()) return nullptr;
  return record->children.front();
}

// Searches the top-level windows from the top down and returns the first match, so the highest of
// several wins. A null class or window name matches anything, and both comparisons ignore case.
W32_API HWND WINAPI FindWindowA(LPCSTR class_name, LPCSTR window_name) {
  WindowManager& manager = WindowManager::Get();
  auto lock = manager.Lock();
  if (class_name && IS_INTRESOURCE(class_name)) {
    // A class atom stands for the name of its class; it is no text to read.
    const win32::WindowClass* window_class = manager.FindClass(class_name);
    if (!window_class) {
      SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
      return nullptr;
    }
    class_name = window_class->name.c_str();  // stays put while the lock is held
  }
  for (HWND candidate : manager.top_level()) {
    const WindowRecord* record = manager.Find(candidate);
    if (class_name && strcasecmp(record->look.class_name.c_str(), class_name) != 0) continue;
    if (window_name && strcasecmp(record->look.text.c_str(), window_name) != 0) continue;
    return candidate;
  }
  SetLastError(ERROR_FILE_NOT_FOUND);
  return nullptr;
}

W32_API int WINAPI GetClassNameA(HWND window, LPSTR buffer, int size) {
  if (!buffer || size <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  WindowManager& manager = WindowManager::Get();
  auto lock = manager.Lock();
  WindowRecord* record = manager.FindOrFail(window);
  if (!record) {
    // Leaves an empty string behind, so a caller that ignores the result does not read stale text.
    buffer[0] = '\0';
    return 0;
  }
  const std::string& name = record->look.class_name;
  // One byte is kept for the terminator: "BUTTON" with size = 5 gives "BUTT" and the result 4.
  const size_t length = std::min(name.size(), static_cast<size_t>(size) - 1);
  std::memcpy(buffer, name.data(), length);
  buffer[length] = '\0';
  return static_cast<int>(length);
}

W32_API BOOL WINAPI SetWindowTextA(HWND window, LPCSTR text) {
  // Goes through the window's procedure, which may treat the text in its own way; DefWindowProcA
  // stores it in the record.
  return SendMessageA(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE : FALSE;
}

W32_API int WINAPI GetWindowTextA(HWND window, LPSTR buffer, int size) {
  if (!buffer || size <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Terminated in advance, so the buffer holds an empty string if the window is unknown or its
  // procedure writes nothing.
  buffer[0] = '\0';
  // The size passed includes the terminator. The reply is then held between 0 and size - 1: with
  // size = 10, an answer of 50 becomes 9 and -1 becomes 0.
  LRESULT copied = SendMessageA(window, WM_GETTEXT, static_cast<WPARAM>(size),
                                reinterpret_cast<LPARAM>(buffer));
  // A window procedure of the host may answer anything.
  return static_cast<int>(std::min<LRESULT>(std::max<LRESULT>(copied, 0), size - 1));
}

W32_API int WINAPI GetWindowTextLengthA(HWND window) {
  LRESULT length = SendMessageA(window, WM_GETTEXTLENGTH, 0, 0);
  // LRESULT can be wider than int, so the procedure's answer is limited to the range of a
  // non-negative int before the cast.
  return static_cast<int>(std::min<LRESULT>(std::max<LRESULT>(length, 0), 0x7FFFFFFF));
}

W32_API LONG WINAPI GetWindowLongA(HWND window, int index) {
  LONG_PTR value = 0;
  // 0 stands for failure but can also be the stored value. A successful call does not reset the
  // last error.
  return win32::GetWindowData(window, index, sizeof(LONG), &value) ? static_cast<LONG>(value) : 0;
}

W32_API LONG WINAPI SetWindowLongA(HWND window, int index, LONG value) {
  LONG_PTR previous = 0;
  // The value is widened with its sign on the way in. Pointer slots are refused here where a
  // pointer is wider than LONG; SetWindowLongPtrA reaches them.
  return win32::SetWindowData(window, index, sizeof(LONG), value, &previous)
             ? static_cast<LONG>(previous)
             : 0;
}

W32_API LONG_PTR WINAPI GetWindowLongPtrA(HWND window, int index) {
  LONG_PTR value = 0;
  return win32::GetWindowData(window, index, sizeof(LONG_PTR), &value) ? value : 0;
}

W32_API LONG_PTR WINAPI SetWindowLongPtrA(HWND window, int index, LONG_PTR value) {
  LONG_PTR previous = 0;
  return win32::SetWindowData(window, index, sizeof(LONG_PTR), value, &previous) ? previous : 0;
}

W32_API BOOL WINAPI SetForegroundWindow(HWND window) {
  WindowManager& manager = WindowManager::Get();
  auto lock = manager.Lock();
  if (!manager.FindOrFail(window)) return FALSE;
  // For a child, its top-level ancestor is raised and becomes the foreground window.
  manager.Activate(window);
  return TRUE;
}

W32_API BOOL WINAPI BringWindowToTop(HWND window) {
  WindowManager& manager = WindowManager::Get();
  auto lock = manager.Lock();
  WindowRecord* record = manager.FindOrFail(window);
  if (!record) return FALSE;
  // Activate raises just the top-level ancestor, so a child is first moved to the top of its own
  // siblings.
  if (record->parent) manager.BringToTop(window);
  manager.Activate(window);
  return TRUE;
}

W32_API HWND WINAPI GetForegroundWindow(void) {
  WindowManager& manager = WindowManager::Get();
  auto lock = manager.Lock();
  return manager.foreground();
}

// Returns the constants that NonClientInsets works with, so sizes a caller computes from them
// agree with GetClientRect. An unknown index gives 0 and sets no error.
W32_API int WINAPI GetSystemMetrics(int index) {
  switch (index) {
    case SM_CXSCREEN:
      return win32::kScreenWidth;
    case SM_CYSCREEN:
      return win32::kScreenHeight;
    case SM_CYCAPTION:
      return win32::kCaptionHeight;
    case SM_CXBORDER:
    case SM_CYBORDER:
      return win32::kBorderWidth;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
      return win32::kDialogFrameWidth;
    default:
      return 0;
  }
}

W32_API BOOL WINAPI GetWindowRect(HWND window, LPRECT rect) {
  WindowManager& manager = WindowManager::Get();
  auto lock = manager.Lock();
  WindowRecord* record = manager.FindOrFail(window);
  if (!record) return FALSE;
  if (!rect) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *rect = record->look.rect;
  // A child's rectangle is stored in its parent's client pixels, so the parent's client origin is
  // added; just the caller's copy changes. With that origin at (103, 72), a child at {10, 10, 60,
  // 30} is reported as {113, 82, 163, 102}.
  if (WindowRecord* parent = record->parent ? manager.Find(record->parent) : nullptr) {
    POINT origin = manager.ClientOrigin(*parent);
    rect->left = win32::AddCoordinates(rect->left, origin.x);
    rect->right = win32::AddCoordinates(rect->right, origin.x);
    rect->top = win32::AddCoordinates(rect->top, origin.y);
    rect->bottom = win32::AddCoordinates(rect->bottom, origin.y);
  }
  return TRUE;
}

W32_API BOOL WINAPI GetClientRect(HWND window, LPRECT rect) {
  WindowManager& manager = WindowManager::Get();
  auto lock = manager.Lock();
  WindowRecord* record = manager.FindOrFail(window);
  if (!record) return FALSE;
  if (!rect) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const RECT& outer = record->look.rect;
  const RECT insets = win32::NonClientInsets(record->look.style, record->look.ex_style);
  // A captioned window of 200 by 100 has 200 - 3 - 3 = 194 by 100 - 22 - 3 = 75 client pixels. A
  // window smaller than its frame would give a negative size, which becomes 0 below.
  const LONG width = outer.right - outer.left - insets.left - insets.right;
  const LONG height = outer.bottom - outer.top - insets.top - insets.bottom;
  *rect = {0, 0, std::max<LONG>(width, 0), std::max<LONG>(height, 0)};
  return TRUE;
}

W32_API BOOL WINAPI MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint) {
  (void)repaint;  // nothing is drawn
  // HWND_TOP has no effect here, since SWP_NOZORDER keeps the z-order.
  return SetWindowPos(window, HWND_TOP, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Checks insert_after before it changes anything, so a refused call leaves the window as it was.
// The lock is held throughout and no message is sent, which keeps record and siblings valid to the
// end.
W32_API BOOL WINAPI SetWindowPos(HWND window, HWND insert_after, int x, int y, int width,
                                 int height, UINT flags) {
  WindowManager& manager = WindowManager::Get();
  auto lock = manager.Lock();
  WindowRecord* record = manager.FindOrFail(window);
  if (!record) return FALSE;
  std::vector<HWND>* siblings = manager.SiblingsOf(*record);
  // A window placed after itself stays where it is. Going on would erase it from the list and then
  // search for it there.
  const bool reorder = !(flags & SWP_NOZORDER) && insert_after != window;
  if (reorder && insert_after != HWND_TOP && insert_after != HWND_BOTTOM) {
    if (!manager.FindOrFail(insert_after)) return FALSE;
    // insert_after must share the window's sibling list: a child cannot be ordered against a
    // top-level window or another parent's child.
    if (!siblings || std::find(siblings->begin(), siblings->end(), insert_after) == siblings->end()) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
  }
  RECT& rect = record->look.rect;
  if (!(flags & SWP_NOMOVE)) {
    // right - left never overflows: right was made as left plus a width
    // of at most the largest LONG, and stopped there.
    rect = {x, y, win32::AddCoordinates(x, rect.right - rect.left),
            win32::AddCoordinates(y, rect.bottom - rect.top)};
  }
  if (!(flags & SWP_NOSIZE)) {
    // Runs after the move, so the size is measured from the new corner, or from the old one under
    // SWP_NOMOVE. Negative sizes count as 0.
    rect.right = win32::AddCoordinates(rect.left, std::max(width, 0));
    rect.bottom = win32::AddCoordinates(rect.top, std::max(height, 0));
  }
  if (flags & SWP_SHOWWINDOW) record->look.style |= WS_VISIBLE;
  // Comes after the show flag, so hiding wins when both are given.
  if (flags & SWP_HIDEWINDOW) record->look.style &= ~WS_VISIBLE;
  if (reorder && siblings) {
    if (insert_after == HWND_TOP) {
      // BringToTop also lifts the windows this one owns; the other branch moves the window alone.
      manager.BringToTop(window);
    } else {
      siblings->erase(std::remove(siblings->begin(), siblings->end(), window), siblings->end());
      // Looked up after the erase, which shifts positions. In C, B, A, placing A after C first
      // leaves C, B and then gives C, A, B.
      auto position = insert_after == HWND_BOTTOM
                          ? siblings->end()
                          : std::find(siblings->begin(), siblings->end(), insert_after) + 1;
      siblings->insert(position, window);
    }
  }
  if (!(flags & SWP_NOACTIVATE) && !record->parent && (record->look.style & WS_VISIBLE)) {
    manager.Activate(window);
  }
  // A hidden window was not activated above, so it just has to give up the foreground if it had
  // it.
  if (flags & SWP_HIDEWINDOW) win32::LeaveForeground(manager, *record);
  return TRUE;
}

// Runs the procedure directly on the calling thread, whichever thread created the window, and
// returns its answer. An unknown window gives 0 with the last error set, which CreateWindowOfClass
// takes as a refusal of WM_NCCREATE.
W32_API LRESULT WINAPI SendMessageA(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  WNDPROC proc;
  {
    WindowManager& manager = WindowManager::Get();
    auto lock = manager.Lock();
    WindowRecord* record = manager.FindOrFail(window);
    if (!record) return 0;
    // Copied out under the lock and called after it is released: procedures call back into
    // functions that lock the same mutex, which would otherwise deadlock.
    proc = record->proc;
  }
  return proc(window, message, wparam, lparam);
}

W32_API LRESULT WINAPI DefWindowProcA(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_NCCREATE:
      // Needed for creation to go on, as 0 would refuse the window. WM_CREATE gets the 0 of the
      // default case, which CreateWindowOfClass accepts because just -1 refuses there.
      return TRUE;
    case WM_CLOSE:
      // Has to run before this function takes the lock below, since DestroyWindow locks for
      // itself.
      DestroyWindow(window);
      return 0;
    case WM_SETTEXT:
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
      break;
    default:
      return 0;
  }
  WindowManager& manager = WindowManager::Get();
  auto lock = manager.Lock();
  WindowRecord* record = manager.FindOrFail(window);
  if (!record) return 0;
  std::string& text = record->look.text;
  if (message == WM_GETTEXTLENGTH) return static_cast<LRESULT>(text.size());
  if (message == WM_SETTEXT) {
    try {
      // Null text stores an empty string.
      text = lparam ? reinterpret_cast<const char*>(lparam) : "";
    } catch (const std::bad_alloc&) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return FALSE;
    }
    return TRUE;
  }
  char* buffer = reinterpret_cast<char*>(lparam);
  // Without room for even the terminator, nothing is written.
  if (!buffer || wparam == 0) return 0;
  // wparam counts the terminator: the text "Hello" with wparam = 5 is copied as "Hell", and the
  // result is 4.
  const size_t length = std::min<size_t>(text.size(), wparam - 1);
  std::memcpy(buffer, text.data(), length);
  buffer[length] = '\0';
  return static_cast<LRESULT>(length);
}

}  // extern "C"
