// The library's own resources as a loaded library sees them: every named
// string ID gives its text, and dialog 100 has the layout of the progress
// dialog. Catches a slip in either idxlib.rc or string_ids.h.

#include <string>

#include <gtest/gtest.h>

#include "resources/string_ids.h"
#include "tests/test_support.h"
#include "win32/resources.h"

namespace {

using namespace idxlib;

std::string Load(UINT id) {
  char buffer[512];
  LoadStringA(idxlib_test::LibraryInstance(), id, buffer, sizeof buffer);
  return buffer;
}

TEST(StringTable, EveryNamedIdHasItsText) {
  struct Entry {
    unsigned id;
    const char* text;
  };
  const Entry entries[] = {
      {kIdsEngineInitFailed, "Unable to initialize the text-retrieval engine!"},
      {kIdsStageWorking, "Working..."},
      {kIdsStageStarting, "Starting Index Operation..."},
      {kIdsStageCreating, "Creating Index..."},
      {kIdsStageChecking, "Checking Files..."},
      {kIdsStageReading, "Reading Files..."},
      {kIdsStageStoring, "Storing Words..."},
      {kIdsStageMerging, "Merging Temporary Files..."},
      {kIdsStageCompressing, "Compressing Index..."},
      {kIdsStageComplete, "Indexing Complete!"},
      {kIdsFileTypeUnknown, "Unknown"},
      {kIdsFileTypeAmiPro, "AMI Pro"},
      {kIdsFileTypeAnsi, "ANSI"},
      {kIdsFileTypeAscii, "ASCII"},
      {kIdsFileTypeBinary, "Binary"},
      {kIdsFileTypeOleCompound, "OLE - Compound Document"},
      {kIdsFileTypeDBase, "DBase"},
      {kIdsFileTypeBinaryFiltered, "Binary - Filtered for Text"},
      {kIdsFileTypeHyperText, "HyperText"},
      {kIdsFileTypeWordDos, "Microsoft WORD for DOS"},
      {kIdsFileTypeWorks, "Microsoft WORKS"},
      {kIdsFileTypeMultiMate, "MultiMate"},
      {kIdsFileTypeRichText, "Rich Text Format"},
      {kIdsFileTypeWordStar2000, "WordStar 2000"},
      {kIdsFileTypeWordStar5, "WordStar v5"},
      {kIdsFileTypeWindowsWrite, "Windows Write"},
      {kIdsFileTypeWordWindows, "Microsoft WORD for Windows"},
      {kIdsFileTypeWordWindows6, "Microsoft WORD for Windows v6"},
      {kIdsFileTypeWordPerfect42, "WordPerfect v4.2"},
      {kIdsFileTypeWordPerfect5, "WordPerfect v5"},
      {kIdsFileTypeWordPerfect6, "WordPerfect v6"},
      {kIdsFileTypeWordStar, "WordStar"},
      {kIdsFileTypeXyWrite, "XYWrite"},
      {kIdsFileTypeZip, "ZIP Archive/Compression"},
      {kIdsElapsedTime, "%02u:%02u:%02u"},
      {kIdsDiskBytes, "%u Bytes"},
      {kIdsDiskKBytes, "%u.%02u KBytes"},
      {kIdsDiskMBytes, "%u.%02u MBytes"},
      {kIdsDiskGBytes, "%u.%02u GBytes"},
      {kIdsKeyIndexing, "Indexing"},
      {kIdsKeyIndexDefinitions, "Index Definitions"},
      {kIdsValueShowScheduler, "Show Scheduler"},
      {kIdsValueBaseDirectory, "Base Directory"},
      {kIdsIniIndexDescription, "Index Description"},
      {kIdsIniIndexLocation, "Index Location"},
      {kIdsIniSensitivity, "Sensitivity"},
      {kIdsIniScanBinaryFiles, "Scan Binary Files"},
      {kIdsIniFileTypeSet, "File Type Set"},
      {kIdsIniFileLocationSet, "File Location Set"},
      {kIdsIniScheduledUpdate, "Scheduled Update"},
      {kIdsIniScheduledRebuild, "Scheduled Rebuild"},
      {kIdsIniLastUpdate, "Last Update"},
      {kIdsIniLastRebuild, "Last Rebuild"},
      {kIdsIniSectionGeneral, "General"},
  };
  for (const Entry& entry : entries) EXPECT_EQ(Load(entry.id), entry.text) << entry.id;
  // Type code c in 201..223 has string 220 + c.
  EXPECT_EQ(kIdsFileTypeFirst, 220u + 201u);
  EXPECT_EQ(kIdsFileTypeLast, 220u + 223u);
  // IDs that the table leaves out stay empty.
  for (unsigned id : {300u, 410u, 419u, 444u, 450u, 503u, 506u, 521u}) EXPECT_EQ(Load(id), "") << id;
}

TEST(ProgressDialogTemplate, Layout) {
  const W32_DIALOG_RESOURCE* dialog =
      W32_FindDialogResource(idxlib_test::LibraryInstance(), MAKEINTRESOURCEA(kDialogProgress));
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->language, 0x409);  // US English
  EXPECT_STREQ(dialog->caption, "Indexing Files");
  EXPECT_STREQ(dialog->font_name, "Helv");
  EXPECT_EQ(dialog->font_points, 8);
  EXPECT_EQ(dialog->cx, 272);
  EXPECT_EQ(dialog->cy, 188);
  const DWORD frame = WS_POPUP | WS_CAPTION | DS_MODALFRAME;
  EXPECT_EQ(dialog->style & frame, frame);
  EXPECT_EQ(dialog->style & (WS_VISIBLE | WS_SYSMENU), 0u);

  enum Kind { kGroup, kLabel, kValue, kDefaultButton };
  struct Item {
    Kind kind;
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
  ASSERT_EQ(dialog->item_count, sizeof items / sizeof items[0]);
  for (UINT i = 0; i < dialog->item_count; ++i) {
    const W32_DIALOG_ITEM& item = dialog->items[i];
    const Item& want = items[i];
    EXPECT_EQ(item.id, want.id) << i;
    EXPECT_STREQ(item.text, want.text) << i;
    EXPECT_EQ(item.x, want.x) << i;
    EXPECT_EQ(item.y, want.y) << i;
    EXPECT_EQ(item.cx, want.cx) << i;
    EXPECT_EQ(item.cy, want.cy) << i;
    EXPECT_EQ(item.style & (WS_CHILD | WS_VISIBLE), DWORD(WS_CHILD | WS_VISIBLE)) << i;
    // Only Cancel takes the focus.
    EXPECT_EQ((item.style & WS_TABSTOP) != 0, want.kind == kDefaultButton) << i;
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
