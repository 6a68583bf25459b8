// The dialog manager without a display: dialogs built from registered
// templates, their window procedure around the dialog procedure, keyboard
// handling (Esc, Enter) and the predefined static and button controls.

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

#include "win32/errors.h"
#include "win32/resources.h"
#include "win32/window.h"
#include "window_manager.h"

namespace win32 {
namespace {

// Dialog units are quarters of the base width and eighths of the base
// height of the dialog font; every dialog uses the same fixed base.
constexpr int kBaseUnitX = 6;
// Four horizontal units make 6 pixels and eight vertical units make 13, so a control of 50 by 14
// units comes out as 75 by 23 pixels (22.75 rounded).
constexpr int kBaseUnitY = 13;

// units * base / divisor, rounded half away from zero; a result past the
// range of a LONG stops at its end.
LONG ScaleUnits(LONG units, int base, int divisor) {
  // Multiplied in the wider type, so that a large unit count cannot overflow before the division
  // and the clamp below.
  const long long product = static_cast<long long>(units) * base;
  // Integer division drops the fraction towards zero, so half the divisor is added to the
  // magnitude and the sign put back afterwards: 3 units at 6/4 give (18 + 2) / 4 = 5, and -3 units
  // give -5.
  const long long rounded =
      product >= 0 ? (product + divisor / 2) / divisor : -((-product + divisor / 2) / divisor);
  return static_cast<LONG>(std::clamp<long long>(rounded, std::numeric_limits<LONG>::min(),
                                                 std::numeric_limits<LONG>::max()));
}

LONG UnitsToPixelsX(LONG units) { return ScaleUnits(units, kBaseUnitX, 4); }
LONG UnitsToPixelsY(LONG units) { return ScaleUnits(units, kBaseUnitY, 8); }

// The child of dialog with control ID id, or null; sets no error.
HWND FindControl(HWND dialog, int id) {
  // Looks at direct children only, and the first match wins when several share an ID. The lock
  // ends with the return, so callers can send messages to the handle, but the window may have gone
  // by then.
  WindowManager& manager = WindowManager::Get();
  auto lock = manager.Lock();
  WindowRecord* record = manager.Find(dialog);
  if (!record) return nullptr;
  for (HWND child : record->children) {
    WindowRecord* control = manager.Find(child);
    if (control && control->id == id) return child;
  }
  return nullptr;
}

// Check boxes, group boxes and the other button types answer false, which keeps SetButtonStyle
// from overwriting their type when the default button changes.
bool IsPushButton(DWORD style) {
  const DWORD type = style & BS_TYPEMASK;
  return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON;
}

// The click that the control id of dialog would send: WM_COMMAND with
// BN_CLICKED and the control, or nothing when the control exists but is
// disabled. Without such a control the command still goes, with no handle.
void SimulateClick(HWND dialog, int id) {
  HWND control = FindControl(dialog, id);
  if (control && !IsWindowEnabled(control)) return;
  // Sent, not posted: the dialog procedure has finished with the command on return, and may have
  // destroyed the dialog.
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(control));
}

// Run before any window exists, so that CreateControls can index the items and look up their class
// names without testing for null. A null item array is fine when the count is zero.
bool IsDialogTemplateSound(const W32_DIALOG_RESOURCE& dialog) {
  if (dialog.item_count > 0 && !dialog.items) return false;
  for (UINT i = 0; i < dialog.item_count; ++i) {
    if (!dialog.items[i].class_name) return false;
  }
  return true;
}

// Where the dialog's window goes, in the coordinates CreateWindowExA takes.
RECT DialogWindowRect(const W32_DIALOG_RESOURCE& dialog, DWORD ex_style, HWND owner) {
  // The template gives the size of the client area, so the frame is added around it to get the
  // window size.
  const RECT insets = NonClientInsets(dialog.style, ex_style);
  const LONG width = UnitsToPixelsX(dialog.cx) + insets.left + insets.right;
  const LONG height = UnitsToPixelsY(dialog.cy) + insets.top + insets.bottom;
  POINT origin = {0, 0};
  // A template position counts from the owner's client area. With DS_ABSALIGN it counts from the
  // screen, and a child's position is already relative to its parent, so neither gets the offset.
  if (owner && !(dialog.style & (DS_ABSALIGN | WS_CHILD))) {
    WindowManager& manager = WindowManager::Get();
    auto lock = manager.Lock();
    if (WindowRecord* record = manager.Find(owner)) origin = manager.ClientOrigin(*record);
  }
  LONG x = AddCoordinates(UnitsToPixelsX(dialog.x), origin.x);
  LONG y = AddCoordinates(UnitsToPixelsY(dialog.y), origin.y);
  // Centring replaces the template position and the owner's offset, and uses the full window size,
  // frame included.
  if ((dialog.style & DS_CENTER) && !(dialog.style & WS_CHILD)) {
    x = (kScreenWidth - width) / 2;
    y = (kScreenHeight - height) / 2;
  }
  return {x, y, AddCoordinates(x, width), AddCoordinates(y, height)};
}

// Gives the dialog its font and dialog procedure; false when it has gone.
bool SetUpDialog(HWND dialog, const W32_DIALOG_RESOURCE& dialog_template, DLGPROC dialog_proc) {
  WindowManager& manager = WindowManager::Get();
  auto lock = manager.Lock();
  WindowRecord* record = manager.Find(dialog);
  // The size test keeps the copy into the extra bytes below within bounds.
  if (!record || record->extra.size() < kDialogExtraBytes) return false;
  try {
    // Copying the name can allocate; the exception is turned into a failure here because the
    // caller is an extern "C" function.
    record->look.font_name = dialog_template.font_name ? dialog_template.font_name : "";
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
  record->look.font_points = dialog_template.font_points;
  // DefDlgProcA reads the procedure back from this offset, so this has to happen before
  // WM_INITDIALOG is sent.
  std::memcpy(record->extra.data() + DWLP_DLGPROC, &dialog_proc, sizeof(dialog_proc));
  return true;
}

// Creates the controls; answers the control that gets the focus (the first
// visible, enabled tab stop) through focus. False on failure (error set).
bool CreateControls(HWND dialog, const W32_DIALOG_RESOURCE& dialog_template, HINSTANCE instance,
                    HWND* focus) {
  WindowManager& manager = WindowManager::Get();
  *focus = nullptr;
  // Zero means that no default button has been found, here and in the window record.
  int default_id = 0;
  for (UINT i = 0; i < dialog_template.item_count; ++i) {
    const W32_DIALOG_ITEM& item = dialog_template.items[i];
    WindowClass control_class;
    {
      auto lock = manager.Lock();
      const WindowClass* found = manager.FindClass(item.class_name);
      if (!found) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return false;
      }
      try {
        // Copied because the pointer belongs to the manager's table and is used only under the
        // lock, which is released before the window is created.
        control_class = *found;
      } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
      }
    }
    const LONG x = UnitsToPixelsX(item.x);
    const LONG y = UnitsToPixelsY(item.y);
    HWND control = CreateWindowOfClass(control_class, 0, item.text, item.style | WS_CHILD, x, y,
                                       UnitsToPixelsX(item.cx), UnitsToPixelsY(item.cy), dialog,
                                       item.id, instance, nullptr);
    // Controls made so far are left in place; they are children of the dialog and go when the
    // caller destroys it.
    if (!control) return false;
    // The low style bits mean different things in different classes, so BS_ types are read only
    // for windows that run the button procedure.
    const bool button = control_class.proc == ButtonControlProc;
    if (button && default_id == 0 && (item.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON) {
      default_id = item.id;
    }
    // Judged by the template's styles, since the dialog itself is still hidden at this point.
    if (!*focus && (item.style & WS_TABSTOP) && (item.style & WS_VISIBLE) &&
        !(item.style & WS_DISABLED)) {
      *focus = control;
    }
  }
  // The lock was free while the controls were created, so the dialog has to be looked up again.
  auto lock = manager.Lock();
  WindowRecord* record = manager.Find(dialog);
  if (!record) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
  }
  record->default_id = default_id;
  return true;
}

// Makes a push button the default one or an ordinary one. ID 0, an ID without a control and
// controls that are not push buttons are passed over silently.
void SetButtonStyle(HWND dialog, int id, DWORD type) {
  HWND control = id ? FindControl(dialog, id) : nullptr;
  if (!control) return;
  WindowManager& manager = WindowManager::Get();
  DWORD style;
  {
    auto lock = manager.Lock();
    WindowRecord* record = manager.Find(control);
    if (!record || record->proc != ButtonControlProc) return;
    style = record->look.style;
  }
  if (IsPushButton(style)) {
    // Only the low word travels, with its type bits replaced: style 0x50010301 with BS_PUSHBUTTON
    // sends 0x0300, and ButtonControlProc adds the high word back to give 0x50010300.
    SendMessageA(control, BM_SETSTYLE, (style & ~BS_TYPEMASK & 0xFFFF) | type, TRUE);
  }
}

// Reached when there is no dialog procedure or when it returned 0 for the message.
LRESULT DefaultDialogHandling(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  WindowManager& manager = WindowManager::Get();
  switch (message) {
    case WM_INITDIALOG:
      return 0;
    case WM_CLOSE:
      // Closing a dialog is its Cancel command, posted as Windows does;
      // a disabled Cancel control refuses it.
      {
        HWND cancel = FindControl(dialog, IDCANCEL);
        if (cancel && !IsWindowEnabled(cancel)) return 0;
        PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                     reinterpret_cast<LPARAM>(cancel));
      }
      return 0;
    case DM_GETDEFID: {
      auto lock = manager.Lock();
      WindowRecord* record = manager.FindOrFail(dialog);
      // An answer of 0 lacks DC_HASDEFID in its high word, which makes IsDialogMessageA fall back
      // to IDOK on Enter.
      if (!record || record->default_id == 0) return 0;
      return MAKELRESULT(record->default_id, DC_HASDEFID);
    }
    case DM_SETDEFID: {
      int previous;
      {
        auto lock = manager.Lock();
        WindowRecord* record = manager.FindOrFail(dialog);
        if (!record) return FALSE;
        previous = record->default_id;
        record->default_id = static_cast<int>(LOWORD(wparam));
      }
      // The old default is demoted before the new one is promoted, so two buttons are not marked
      // at once. Going from 1 to 2 resets button 1, then marks button 2; setting the same ID again
      // sends nothing.
      if (previous != static_cast<int>(LOWORD(wparam))) {
        SetButtonStyle(dialog, previous, BS_PUSHBUTTON);
        SetButtonStyle(dialog, static_cast<int>(LOWORD(wparam)), BS_DEFPUSHBUTTON);
      }
      return TRUE;
    }
    default:
      return DefWindowProcA(dialog, message, wparam, lparam);
  }
}

}  // namespace

LRESULT StaticControlProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  return DefWindowProcA(window, message, wparam, lparam);
}

LRESULT ButtonControlProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  WindowManager& manager = WindowManager::Get();
  if (message == BM_SETSTYLE) {
    auto lock = manager.Lock();
    WindowRecord* record = manager.FindOrFail(window);
    // The high word holds the general window styles, such as visible and disabled, and must
    // survive a change of button type.
    if (record) record->look.style = (record->look.style & 0xFFFF0000u) | LOWORD(wparam);
    return 0;
  }
  if (message != BM_CLICK) return DefWindowProcA(window, message, wparam, lparam);
  HWND parent;
  int id;
  {
    auto lock = manager.Lock();
    WindowRecord* record = manager.FindOrFail(window);
    // A disabled button or a group box swallows the click, and the parent hears nothing.
    if (!record || (record->look.style & WS_DISABLED) ||
        (record->look.style & BS_TYPEMASK) == BS_GROUPBOX) {
      return 0;
    }
    // Copied out so that the lock is released before the parent runs, as its handler may call back
    // into the window manager or destroy this button.
    parent = record->parent;
    id = record->id;
  }
  // A click notifies the parent at once, as the button does on Windows.
  if (parent) {
    SendMessageA(parent, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(window));
  }
  return 0;
}

}  // namespace win32

using win32::WindowManager;
using win32::WindowRecord;

extern "C" {

// Everything that can be refused is checked before a window exists. The window is then created
// hidden, given its procedure and controls, told WM_INITDIALOG and only then shown; a failure on
// the way destroys it and returns null.
W32_API HWND WINAPI CreateDialogParamA(HINSTANCE instance, LPCSTR name, HWND owner,
                                       DLGPROC dialog_proc, LPARAM init) {
  const W32_DIALOG_RESOURCE* dialog_template = W32_FindDialogResource(instance, name);
  if (!dialog_template) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  // A null dialog procedure is allowed: DefDlgProcA then goes straight to the default handling.
  if (!win32::IsDialogTemplateSound(*dialog_template) ||
      (dialog_proc && !win32::IsRunnable(dialog_proc))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  win32::WindowClass dialog_class;
  {
    WindowManager& manager = WindowManager::Get();
    auto lock = manager.Lock();
    if (owner && !manager.FindOrFail(owner)) return nullptr;
    try {
      dialog_class = *manager.FindClass("#32770");
    } catch (const std::bad_alloc&) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
  }
  const DWORD style = dialog_template->style;
  // The same extended style goes into the size calculation and the creation, so that the frame
  // allowed for is the frame the window gets.
  const DWORD ex_style = (style & DS_MODALFRAME) ? WS_EX_DLGMODALFRAME : 0;
  const RECT rect = win32::DialogWindowRect(*dialog_template, ex_style, owner);
  // Hidden until the dialog procedure has seen WM_INITDIALOG.
  HWND dialog = win32::CreateWindowOfClass(
      dialog_class, ex_style, dialog_template->caption, style & ~WS_VISIBLE, rect.left, rect.top,
      rect.right - rect.left, rect.bottom - rect.top, owner, 0, instance, nullptr);
  if (!dialog) return nullptr;
  HWND focus = nullptr;
  if (!win32::SetUpDialog(dialog, *dialog_template, dialog_proc) ||
      !win32::CreateControls(dialog, *dialog_template, instance, &focus)) {
    // Destroying the dialog runs more code that may change the last error, so the cause of the
    // failure is kept across it.
    const DWORD error = GetLastError();
    DestroyWindow(dialog);
    SetLastError(error);
    return nullptr;
  }
  SendMessageA(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(focus), init);
  // The dialog procedure may have destroyed the dialog during WM_INITDIALOG, and a dead handle
  // must not be shown or returned.
  if (!IsWindow(dialog)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  if (style & WS_VISIBLE) ShowWindow(dialog, SW_SHOWNORMAL);
  return dialog;
}

// The window procedure around the dialog procedure, which gets each message first. It is called
// without the lock, because it may send messages or destroy windows.
W32_API LRESULT WINAPI DefDlgProcA(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  WindowManager& manager = WindowManager::Get();
  DLGPROC dialog_proc = nullptr;
  {
    auto lock = manager.Lock();
    WindowRecord* record = manager.FindOrFail(dialog);
    if (!record) return 0;
    if (record->extra.size() >= win32::kDialogExtraBytes) {
      std::memcpy(&dialog_proc, record->extra.data() + DWLP_DLGPROC, sizeof(dialog_proc));
    }
  }
  if (dialog_proc) {
    const INT_PTR handled = dialog_proc(dialog, message, wparam, lparam);
    // Nonzero means handled, not the result itself: a procedure that stores 5 in DWLP_MSGRESULT
    // and returns TRUE makes the answer 5. WM_INITDIALOG is the exception, answered by the return
    // value directly.
    if (handled) {
      if (message == WM_INITDIALOG) return handled;
      // A dialog procedure answers through DWLP_MSGRESULT.
      auto lock = manager.Lock();
      // Looked up afresh, as the dialog procedure may have destroyed the dialog.
      WindowRecord* record = manager.Find(dialog);
      if (!record || record->extra.size() < win32::kDialogExtraBytes) return 0;
      LRESULT result;
      std::memcpy(&result, record->extra.data() + DWLP_MSGRESULT, sizeof(result));
      return result;
    }
  }
  return win32::DefaultDialogHandling(dialog, message, wparam, lparam);
}

// TRUE means the message has been dealt with here, so the caller's message loop must not dispatch
// it again.
W32_API BOOL WINAPI IsDialogMessageA(HWND dialog, LPMSG msg) {
  if (!msg) return FALSE;
  {
    WindowManager& manager = WindowManager::Get();
    auto lock = manager.Lock();
    // Messages without a window, and those for windows outside the dialog, are left to the caller.
    if (!manager.Find(dialog) || !msg->hwnd) return FALSE;
    if (msg->hwnd != dialog && !manager.IsDescendant(dialog, msg->hwnd)) return FALSE;
  }
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE) {
    // The key is used up even when a disabled Cancel control keeps the command from being sent.
    win32::SimulateClick(dialog, IDCANCEL);
    return TRUE;
  }
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN) {
    const LRESULT default_id = SendMessageA(dialog, DM_GETDEFID, 0, 0);
    // With default ID 7 the answer carries 7 in the low word and DC_HASDEFID in the high word, so
    // 7 is clicked; an answer of 0 clicks IDOK.
    win32::SimulateClick(dialog, HIWORD(default_id) == DC_HASDEFID ? LOWORD(default_id) : IDOK);
    return TRUE;
  }
  TranslateMessage(msg);
  DispatchMessageA(msg);
  return TRUE;
}

W32_API HWND WINAPI GetDlgItem(HWND dialog, int id) {
  // FindControl returns null both for a missing dialog and for a missing control; testing the
  // dialog first lets the two get different errors.
  if (!IsWindow(dialog)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  HWND control = win32::FindControl(dialog, id);
  if (!control) SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
  return control;
}

W32_API int WINAPI GetDlgCtrlID(HWND window) {
  WindowManager& manager = WindowManager::Get();
  auto lock = manager.Lock();
  WindowRecord* record = manager.FindOrFail(window);
  // Zero covers an unknown window, a window without a parent and a child whose ID really is 0.
  return record && record->parent ? record->id : 0;
}

W32_API BOOL WINAPI SetDlgItemTextA(HWND dialog, int id, LPCSTR text) {
  HWND control = GetDlgItem(dialog, id);
  return control ? SetWindowTextA(control, text) : FALSE;
}

W32_API UINT WINAPI GetDlgItemTextA(HWND dialog, int id, LPSTR buffer, int size) {
  HWND control = GetDlgItem(dialog, id);
  if (!control) {
    // Leaves the caller an empty string to read even when the control is missing.
    if (buffer && size > 0) buffer[0] = '\0';
    return 0;
  }
  return static_cast<UINT>(GetWindowTextA(control, buffer, size));
}

W32_API BOOL WINAPI MapDialogRect(HWND dialog, LPRECT rect) {
  WindowManager& manager = WindowManager::Get();
  auto lock = manager.Lock();
  WindowRecord* record = manager.Find(dialog);
  if (!record || !record->is_dialog) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (!rect) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Each edge is rounded by itself, so a width may differ by a pixel from the same width converted
  // alone: edges 1 and 2 become 2 and 3, one pixel apart, while a width of 1 unit converts to 2.
  rect->left = win32::UnitsToPixelsX(rect->left);
  rect->right = win32::UnitsToPixelsX(rect->right);
  rect->top = win32::UnitsToPixelsY(rect->top);
  rect->bottom = win32::UnitsToPixelsY(rect->bottom);
  return TRUE;
}

}  // extern "C"
