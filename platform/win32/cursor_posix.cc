// Mouse cursors without a display: the system cursors are fixed objects of
// this module and the current cursor is one value per process, which is
// what the library's wait-cursor bracket and its tests observe.

#include <atomic>

#include "win32/cursor.h"
#include "win32/errors.h"

namespace {

struct SystemCursor {
  WORD id;
};

const SystemCursor kSystemCursors[] = {{LOWORD(IDC_ARROW)}, {LOWORD(IDC_WAIT)}};

HCURSOR ToHandle(const SystemCursor& cursor) {
  return reinterpret_cast<HCURSOR>(const_cast<SystemCursor*>(&cursor));
}

bool IsSystemCursor(HCURSOR cursor) {
  for (const SystemCursor& known : kSystemCursors) {
    if (ToHandle(known) == cursor) return true;
  }
  return false;
}

// A process starts with the arrow, as a window's class cursor would give it.
std::atomic<HCURSOR> current_cursor{ToHandle(kSystemCursors[0])};

}  // namespace

extern "C" {

W32_API HCURSOR WINAPI LoadCursorA(HINSTANCE instance, LPCSTR name) {
  // Our modules carry no cursor resources; only system cursors exist.
  if (!instance && IS_INTRESOURCE(name)) {
    for (const SystemCursor& cursor : kSystemCursors) {
      if (cursor.id == LOWORD(name)) return ToHandle(cursor);
    }
  }
  SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
  return nullptr;
}

W32_API HCURSOR WINAPI SetCursor(HCURSOR cursor) {
  // Null hides the cursor; anything else must be a cursor that exists.
  if (cursor && !IsSystemCursor(cursor)) {
    SetLastError(ERROR_INVALID_CURSOR_HANDLE);
    return nullptr;
  }
  return current_cursor.exchange(cursor);
}

W32_API HCURSOR W32_GetCurrentCursor(void) { return current_cursor.load(); }

}  // extern "C"
