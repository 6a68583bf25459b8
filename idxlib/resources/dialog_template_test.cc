// Dialog 100 as the library's resources hold it, read through the POSIX
// layer's dialog tables: the layout of the progress dialog. Catches a slip
// in idxlib.rc or in the resource compiler of the POSIX build.

#include <gtest/gtest.h>

#include "resources/string_ids.h"
#include "tests/test_support.h"
#include "win32/resources.h"
#include "win32/window.h"

namespace {

using namespace idxlib;

// Finds the progress dialog by its ID in the library's resources and holds it against a layout
// written out by hand. The dialog's own fields come first: language, caption, font, size and frame
// style. Its controls are then walked in template order beside the expected table, so a control
// that is moved, added or dropped fails here. The kind given in each row decides which window
// class and low style bits the control must have, and whether it is a tab stop. Failures inside
// the loop carry the control's index.
TEST(ProgressDialogTemplate, Layout) {
  const W32_DIALOG_RESOURCE* dialog =
      W32_FindDialogResource(idxlib_test::LibraryInstance(), MAKEINTRESOURCEA(kDialogProgress));
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->language, 0x409);  // US English
  EXPECT_STREQ(dialog->caption, "Indexing Files");
  EXPECT_STREQ(dialog->font_name, "Helv");
  EXPECT_EQ(dialog->font_points, 8);
  // Dialog units, which scale with the font. The rows below fit this width: a group at x 6 with
  // width 260 leaves 6 on the right, and Cancel has 112 on either side of its 48.
  EXPECT_EQ(dialog->cx, 272);
  EXPECT_EQ(dialog->cy, 188);
  const DWORD frame = WS_POPUP | WS_CAPTION | DS_MODALFRAME;
  // WS_CAPTION is two bits, so the masked value is compared with the whole mask; a test for
  // nonzero would accept a part of it.
  EXPECT_EQ(dialog->style & frame, frame);
  EXPECT_EQ(dialog->style & (WS_VISIBLE | WS_SYSMENU), 0u);

  enum Kind { kGroup, kLabel, kValue, kDefaultButton };
  struct Item {
    Kind kind;
    // -1 marks a control that has no ID of its own. The comparison is with the int -1, so an ID
    // read as 65535 would fail.
    int id;
    SHORT x, y, cx, cy;
    const char* text;
  };
  const Item items[] = {
      {kGroup, -1, 6, 6, 260, 44, "Index Information"},
      {kLabel, -1, 12, 16, 48, 8, "Index Name:"},
      {kLabel, -1, 12, 26, 48, 8, "Index Stage:"},
      {kLabel, -1, 12, 36, 48, 8, "Percent Done:"},
      {kGroup, -1, 6, 56, 260, 64, "Current File Information"},
      {kLabel, -1, 12, 66, 48, 8, "Name:"},
      {kLabel, -1, 12, 76, 48, 8, "Location:"},
      {kLabel, -1, 12, 86, 48, 8, "Type:"},
      {kLabel, -1, 12, 96, 48, 8, "Word Count:"},
      {kLabel, -1, 12, 106, 48, 8, "Percent Done:"},
      {kGroup, -1, 6, 126, 260, 34, "General Information"},
      {kLabel, -1, 12, 136, 78, 8, "Available Disk Space:"},
      {kLabel, -1, 12, 146, 78, 8, "Elapsed Time:"},
      {kValue, kIdcIndexName, 63, 16, 197, 8, ""},
      {kValue, kIdcIndexStage, 63, 26, 197, 8, ""},
      {kValue, kIdcPercentDone, 63, 36, 197, 8, ""},
      {kValue, kIdcFileName, 63, 66, 197, 8, ""},
      {kValue, kIdcFileLocation, 63, 76, 197, 8, ""},
      {kValue, kIdcFileType, 63, 86, 197, 8, ""},
      {kValue, kIdcWordCount, 63, 96, 197, 8, ""},
      {kValue, kIdcFilePercentDone, 63, 106, 197, 8, ""},
      {kValue, kIdcDiskSpace, 93, 136, 167, 8, ""},
      {kValue, kIdcElapsedTime, 93, 146, 167, 8, ""},
      {kDefaultButton, kIdcCancel, 112, 168, 48, 14, "Cancel"},
  };
  // Fatal on a mismatch, because the loop runs to the dialog's count and would otherwise read past
  // the table's end.
  ASSERT_EQ(dialog->item_count, sizeof items / sizeof items[0]);
  for (UINT i = 0; i < dialog->item_count; ++i) {
    const W32_DIALOG_ITEM& item = dialog->items[i];
    const Item& want = items[i];
    EXPECT_EQ(item.id, want.id) << i;
    // EXPECT_STREQ tells null from empty, so a value control must carry an empty text, not a null
    // one.
    EXPECT_STREQ(item.text, want.text) << i;
    EXPECT_EQ(item.x, want.x) << i;
    EXPECT_EQ(item.y, want.y) << i;
    EXPECT_EQ(item.cx, want.cx) << i;
    EXPECT_EQ(item.cy, want.cy) << i;
    EXPECT_EQ(item.style & (WS_CHILD | WS_VISIBLE), DWORD(WS_CHILD | WS_VISIBLE)) << i;
    // Only Cancel takes the focus.
    EXPECT_EQ((item.style & WS_TABSTOP) != 0, want.kind == kDefaultButton) << i;
    // These bits hold the control's kind, apart from the WS_ flags in the same word: 7 is a group
    // box, 1 a default button, 0 left-aligned and 2 right-aligned text.
    const DWORD low = item.style & 0xF;
    switch (want.kind) {
      case kGroup:
        EXPECT_STREQ(item.class_name, "BUTTON") << i;
        EXPECT_EQ(low, DWORD(BS_GROUPBOX)) << i;
        break;
      case kLabel:
        EXPECT_STREQ(item.class_name, "STATIC") << i;
        EXPECT_EQ(low, DWORD(SS_RIGHT)) << i;
        break;
      case kValue:
        EXPECT_STREQ(item.class_name, "STATIC") << i;
        EXPECT_EQ(low, DWORD(SS_LEFT)) << i;
        break;
      case kDefaultButton:
        EXPECT_STREQ(item.class_name, "BUTTON") << i;
        EXPECT_EQ(low, DWORD(BS_DEFPUSHBUTTON)) << i;
        break;
    }
  }
}

}  // namespace
