// System cursors and the process's current cursor.

#include <gtest/gtest.h>

#include "win32/cursor.h"

namespace {

TEST(Cursor, SystemCursorsAndSetCursor) {
  HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
  HCURSOR wait = LoadCursorA(nullptr, IDC_WAIT);
  ASSERT_NE(arrow, nullptr);
  ASSERT_NE(wait, nullptr);
  EXPECT_NE(arrow, wait);
  EXPECT_EQ(LoadCursorA(nullptr, IDC_WAIT), wait);

  HCURSOR before = W32_GetCurrentCursor();
  EXPECT_EQ(SetCursor(wait), before);
  EXPECT_EQ(W32_GetCurrentCursor(), wait);
  EXPECT_EQ(SetCursor(arrow), wait);
  EXPECT_EQ(SetCursor(nullptr), arrow);  // null hides the cursor
  EXPECT_EQ(W32_GetCurrentCursor(), nullptr);
  SetCursor(before);
}

TEST(Cursor, Refusals) {
  EXPECT_EQ(LoadCursorA(nullptr, MAKEINTRESOURCEA(1)), nullptr);
  EXPECT_EQ(LoadCursorA(nullptr, "NAMED"), nullptr);
  EXPECT_EQ(LoadCursorA(reinterpret_cast<HINSTANCE>(0x1000), IDC_WAIT), nullptr);
  // A cursor that does not exist leaves the current one alone.
  HCURSOR before = W32_GetCurrentCursor();
  int not_a_cursor = 0;
  EXPECT_EQ(SetCursor(reinterpret_cast<HCURSOR>(&not_a_cursor)), nullptr);
  EXPECT_EQ(W32_GetCurrentCursor(), before);
}

}  // namespace
