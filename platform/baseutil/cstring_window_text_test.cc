// CSTRING::GetWindowTextA: the whole text, also when the window's own
// answer about its length is wrong; empty on failure.

#include <string>

#include <gtest/gtest.h>

#include "baseutil/cstring.h"
#include "win32/window.h"

namespace {

// Answers a length far below the real one, as a window whose text grows
// between the two questions would.
LRESULT CALLBACK UnderstatingProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_GETTEXTLENGTH) return 3;
  return DefWindowProcA(window, message, wparam, lparam);
}

// Windows of a class of the test's own, registered once.
HWND CreateWithText(const char* text) {
  static const ATOM registered = [] {
    WNDCLASSA window_class = {};
    window_class.lpfnWndProc = DefWindowProcA;
    window_class.lpszClassName = "IdxTextTest";
    return RegisterClassA(&window_class);
  }();
  if (registered == 0) return nullptr;
  return CreateWindowExA(0, "IdxTextTest", text, WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                         nullptr, nullptr);
}

TEST(CstringWindowTextTest, ReadsTheWholeText) {
  const std::string long_text(5000, 'x');
  for (const std::string& text : {std::string("Indexing Files"), long_text, std::string()}) {
    HWND window = CreateWithText(text.c_str());
    CSTRING read("old");
    EXPECT_EQ(read.GetWindowTextA(window), 1);
    EXPECT_EQ(std::string(static_cast<const char*>(read)), text);
    DestroyWindow(window);
  }
}

TEST(CstringWindowTextTest, AWrongLengthStillGivesTheWholeText) {
  const std::string text(300, 'y');
  HWND window = CreateWithText(text.c_str());
  SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&UnderstatingProc));
  CSTRING read;
  EXPECT_EQ(read.GetWindowTextA(window), 1);
  EXPECT_EQ(std::string(static_cast<const char*>(read)), text);
  DestroyWindow(window);
}

TEST(CstringWindowTextTest, InvalidWindowEmptiesTheString) {
  HWND window = CreateWithText("gone");
  DestroyWindow(window);
  for (HWND bad : {window, static_cast<HWND>(nullptr)}) {
    CSTRING read("old");
    EXPECT_EQ(read.GetWindowTextA(bad), 0);
    EXPECT_EQ(read.GetStrLen(), 0u);
  }
}

}  // namespace
