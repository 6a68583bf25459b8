// UTIL_CenterPopup: centres a window over its owner, its parent or the
// screen, through the window functions alone.

#include <algorithm>
#include <cstdint>
#include <limits>

#include "baseutil/util.h"
#include "win32/window.h"

int UTIL_CenterPopup(HWND window) {
  RECT rect;
  if (!GetWindowRect(window, &rect)) return 0;
  const LONG width = rect.right - rect.left;
  const LONG height = rect.bottom - rect.top;
  const bool child = (static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE)) & WS_CHILD) != 0;
  // A child moves in its parent's client coordinates; a top-level window
  // in screen coordinates, over its owner's window or the screen.
  RECT area = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  if (child) {
    if (!GetClientRect(GetParent(window), &area)) return 0;
  } else if (HWND owner = GetWindow(window, GW_OWNER)) {
    if (!GetWindowRect(owner, &area)) return 0;
  }
  // In 64 bits: an owner far out and a wide window take the centre past the
  // range of a LONG before it is brought back on the screen.
  int64_t x = area.left + (static_cast<int64_t>(area.right) - area.left - width) / 2;
  int64_t y = area.top + (static_cast<int64_t>(area.bottom) - area.top - height) / 2;
  if (!child) {
    // Centred over an owner near the edge, a popup would leave the screen.
    x = std::max<int64_t>(0, std::min<int64_t>(x, GetSystemMetrics(SM_CXSCREEN) - width));
    y = std::max<int64_t>(0, std::min<int64_t>(y, GetSystemMetrics(SM_CYSCREEN) - height));
  }
  const auto to_int = [](int64_t value) {
    return static_cast<int>(std::clamp<int64_t>(value, std::numeric_limits<int>::min(),
                                                std::numeric_limits<int>::max()));
  };
  return SetWindowPos(window, HWND_TOP, to_int(x), to_int(y), 0, 0,
                      SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE) ? 1 : 0;
}
