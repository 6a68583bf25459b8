// UTIL_CenterPopup: over the owner, the parent's client area or the screen,
// kept on the screen, size and z-order untouched.

#include <gtest/gtest.h>

#include "baseutil/util.h"
#include "win32/window.h"

namespace {

// Windows of a class of the test's own, registered once.
HWND Create(DWORD style, RECT rect, HWND parent) {
  static const ATOM registered = [] {
    WNDCLASSA window_class = {};
    window_class.lpfnWndProc = DefWindowProcA;
    window_class.lpszClassName = "IdxCentreTest";
    return RegisterClassA(&window_class);
  }();
  if (registered == 0) return nullptr;
  return CreateWindowExA(0, "IdxCentreTest", "", style, rect.left, rect.top,
                         rect.right - rect.left, rect.bottom - rect.top, parent, nullptr, nullptr,
                         nullptr);
}

// One above CW_USEDEFAULT, which would ask for the default position.
constexpr LONG kFarOut = -0x7FFFFFFF;

TEST(CenterPopupTest, CentresOverOwnerParentOrScreen) {
  struct Case {
    const char* name;
    DWORD style;
    RECT relative;  // of the owner or parent; left = -1: none
    RECT window;
    POINT expected;  // where the window's rect starts afterwards
  };
  // The screen is the system's (1920 x 1080 in the POSIX layer).
  const LONG width = GetSystemMetrics(SM_CXSCREEN);
  const LONG height = GetSystemMetrics(SM_CYSCREEN);
  const Case cases[] = {
      {"over its owner", WS_POPUP, {100, 100, 900, 700}, {0, 0, 200, 100}, {400, 350}},
      {"over the screen", WS_POPUP, {-1, 0, 0, 0}, {5, 5, 205, 105},
       {(width - 200) / 2, (height - 100) / 2}},
      {"kept on the screen", WS_POPUP, {width - 120, height - 80, width - 20, height - 30},
       {0, 0, 400, 300}, {width - 400, height - 300}},
      {"bigger than the screen", WS_POPUP, {-1, 0, 0, 0}, {0, 0, 2000, 1200}, {0, 0}},
      // A child moves in its parent's client area (no frame here).
      {"in its parent", WS_CHILD, {50, 60, 350, 260}, {0, 0, 100, 50}, {50 + 100, 60 + 75}},
      // The centre over an owner at the far end lies beyond any int before
      // it is brought on the screen (an overflow the sanitizer build sees).
      {"owner far out", WS_POPUP, {kFarOut, kFarOut, kFarOut + 10, kFarOut + 10},
       {0, 0, 2000000000, 2000000000}, {0, 0}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    HWND relative =
        test.relative.left == -1 ? nullptr : Create(WS_POPUP, test.relative, nullptr);
    HWND window = Create(test.style, test.window, relative);
    ASSERT_NE(window, nullptr);
    SetForegroundWindow(relative ? relative : window);
    const HWND foreground = GetForegroundWindow();
    EXPECT_EQ(UTIL_CenterPopup(window), 1);
    RECT rect;
    ASSERT_TRUE(GetWindowRect(window, &rect));
    EXPECT_EQ(rect.left, test.expected.x);
    EXPECT_EQ(rect.top, test.expected.y);
    EXPECT_EQ(rect.right - rect.left, test.window.right - test.window.left);
    EXPECT_EQ(rect.bottom - rect.top, test.window.bottom - test.window.top);
    // Neither of the test's windows was brought forward. Under Wine every
    // process shares one desktop, so another may take the foreground meanwhile.
    const HWND now = GetForegroundWindow();
    EXPECT_TRUE(now == foreground || (now != window && now != relative));
    DestroyWindow(window);
    if (relative) DestroyWindow(relative);
  }
}

TEST(CenterPopupTest, InvalidWindowDoesNothing) {
  EXPECT_EQ(UTIL_CenterPopup(nullptr), 0);
  EXPECT_EQ(UTIL_CenterPopup(reinterpret_cast<HWND>(0x4711)), 0);
}

}  // namespace
