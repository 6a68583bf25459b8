// The library's own resources as a loaded library sees them: every named
// string ID gives its text. Catches a slip in either idxlib.rc or
// string_ids.h.

#include <string>

#include <gtest/gtest.h>

#include "resources/string_ids.h"
#include "tests/test_support.h"
#include "win32/resources.h"

namespace {

using namespace idxlib;

// Loads strings from the library by ID and compares them with texts spelled out here, one row for
// each constant. The loader returns the text up to its terminator and ignores the length that
// LoadStringA reports; the buffer has room for 511 characters. The test first walks the rows, then
// checks the arithmetic that ties file type codes to string IDs, and last asks for IDs in the gaps
// between the blocks, which must give an empty text.
std::string Load(UINT id) {
  char buffer[512];
  LoadStringA(idxlib_test::LibraryInstance(), id, buffer, sizeof buffer);
  return buffer;
}

// A constant added to the header is checked only once it has a row here; nothing compares the two
// lists.
TEST(StringTable, EveryNamedIdHasItsText) {
  struct Entry {
    unsigned id;
    const char* text;
  };
  // Some of these texts are data as well as wording. "Show Scheduler" is the name under which
  // IDXUTIL_ShowScheduler looks up its registry value, so another spelling would miss a switch
  // already stored and create a new one, turned off. The % formats are expected unexpanded, as
  // loading a string fills in no arguments.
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
  // A wrong text does not stop the loop, so one run lists every bad row, each with its ID.
  for (const Entry& entry : entries) EXPECT_EQ(Load(entry.id), entry.text) << entry.id;
  // Type code c in 201..223 has string 220 + c.
  EXPECT_EQ(kIdsFileTypeFirst, 220u + 201u);
  // With both ends fixed the range spans 23 IDs, 421 to 443. Code 212, for example, gives 432,
  // "Rich Text Format". The rows above pin the order in between, which these two checks cannot
  // see.
  EXPECT_EQ(kIdsFileTypeLast, 220u + 223u);
  // IDs that the table leaves out stay empty.
  for (unsigned id : {300u, 410u, 419u, 444u, 450u, 503u, 506u, 521u}) EXPECT_EQ(Load(id), "") << id;
}

}  // namespace
