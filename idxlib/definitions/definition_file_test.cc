// The definition file: exact bytes written, and what reads back.
#include <algorithm>
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "definitions/definition_scratch.h"
#include "idxlib/idxlib.h"
#include "interfaces/scratch_names.h"
#include "tests/test_support.h"

namespace {

using idxlib_test::ReadFileBytes;
using idxlib_test::TempFolder;
using idxlib_test::WriteFileBytes;

std::string Text(const CSTRING& s) { return static_cast<const char*>(s); }

constexpr char kDefaultFile[] =
    "[General]\r\n"
    "Index Description=\r\n"
    "Index Location=\r\n"
    "File Type Set=\r\n"
    "File Location Set=\r\n"
    "Sensitivity=1\r\n"
    "Scan Binary Files=1\r\n"
    "Scheduled Update=1, 3, 0, 0, 0, 0, 12, 30, 0, 0\r\n"
    "Scheduled Rebuild=1, 15, 0, 0, 0, 0, 12, 30, 0, 0\r\n"
    "Last Update=0, 0, 0, 0, 0, 0, 0, 0\r\n"
    "Last Rebuild=0, 0, 0, 0, 0, 0, 0, 0\r\n";

class DefinitionFileTest : public ::testing::Test {
 protected:
  std::string file() const { return temp_.Path("def.ini"); }

  // Writes `written` to file(), expects `line` among the bytes written,
  // and reads the file back into `read` as the definition named N.
  void WriteAndReadBack(CIDXDEF* written, const char* line, CIDXDEF* read) {
    written->DataFileName = file().c_str();
    ASSERT_NE(written->Ini_WriteDefinition(), 0);
    EXPECT_NE(ReadFileBytes(file()).find(line), std::string::npos);
    read->DataFileName = file().c_str();
    read->ShortIndexName = "N";
    ASSERT_NE(read->Ini_ReadDefinition(), 0);
  }

  TempFolder temp_;
};

TEST_F(DefinitionFileTest, DefaultDefinitionIsWrittenByteForByte) {
  CIDXDEF d;
  d.DataFileName = file().c_str();
  ASSERT_NE(d.Ini_WriteDefinition(), 0);
  EXPECT_EQ(ReadFileBytes(file()), kDefaultFile);
}

TEST_F(DefinitionFileTest, WritingOverALongerFileLeavesNoTrace) {
  WriteFileBytes(file(), std::string(5000, 'x'));
  CIDXDEF d;
  d.DataFileName = file().c_str();
  ASSERT_NE(d.Ini_WriteDefinition(), 0);
  EXPECT_EQ(ReadFileBytes(file()), kDefaultFile);
}

TEST_F(DefinitionFileTest, ReadBackKeepsTimesToTheMinuteAndRebuildsIndexDir) {
  CIDXDEF written;
  written.DataFileName = file().c_str();
  written.IndexDescription = "Letters";
  written.IndexLocation = "/data/indexes";
  written.FileTypeSet = " *.txt ;*.doc|2;*.txt;;";
  written.FileLocationSet = "/home/me|1";
  written.Sensitivity = 2;
  written.ScanBinaryFiles = 0;
  written.ScheduledUpdate = {4, {2026, 12, 2, 22, 13, 45, 59, 250}, 7};
  written.LastUpdate = {2026, 12, 2, 22, 13, 45, 59, 250};
  written.LastRebuild = {2025, 1, 3, 2, 0, 1, 2, 3};
  ASSERT_NE(written.Ini_WriteDefinition(), 0);

  CIDXDEF read;
  read.DataFileName = file().c_str();
  read.ShortIndexName = "ABC1234";
  ASSERT_NE(read.Ini_ReadDefinition(), 0);
  EXPECT_EQ(Text(read.IndexDescription), "Letters");
  EXPECT_EQ(Text(read.IndexLocation), "/data/indexes");
  EXPECT_EQ(Text(read.IndexDir), std::string("/data/indexes") + kPathSeparator + "ABC1234");
  EXPECT_EQ(Text(read.FileTypeSet), "*.txt;*.doc|2");  // cleaned on writing
  EXPECT_EQ(Text(read.FileLocationSet), "/home/me|1");
  EXPECT_EQ(read.Sensitivity, 2);
  EXPECT_EQ(read.ScanBinaryFiles, 0);
  EXPECT_EQ(read.ScheduledUpdate.Mode, 4);
  EXPECT_EQ(read.ScheduledUpdate.Interval, 7);
  const SYSTEMTIME to_the_minute = {2026, 12, 2, 22, 13, 45, 0, 0};
  EXPECT_EQ(std::memcmp(&read.ScheduledUpdate.Time, &to_the_minute, sizeof(SYSTEMTIME)), 0);
  EXPECT_EQ(std::memcmp(&read.LastUpdate, &to_the_minute, sizeof(SYSTEMTIME)), 0);
  const SYSTEMTIME rebuild = {2025, 1, 3, 2, 0, 1, 0, 0};
  EXPECT_EQ(std::memcmp(&read.LastRebuild, &rebuild, sizeof(SYSTEMTIME)), 0);
  EXPECT_EQ(read.ScheduledRebuild.Interval, 15);
}

TEST_F(DefinitionFileTest, LongValuesReadBackWhole) {
  std::string description;
  for (int i = 0; i < 30; ++i) description += "Ten chars ";
  description += "end";  // 303 characters
  std::string locations;
  for (int i = 0; i < 40; ++i) {
    if (i != 0) locations += ';';
    locations += "/srv/archive/department-" + std::to_string(i) + "/documents|1";
  }
  ASSERT_GT(locations.size(), 1000u);
  CIDXDEF written;
  written.DataFileName = file().c_str();
  written.IndexDescription = description.c_str();
  written.FileLocationSet = locations.c_str();
  ASSERT_NE(written.Ini_WriteDefinition(), 0);

  CIDXDEF read;
  read.DataFileName = file().c_str();
  read.ShortIndexName = "N";
  ASSERT_NE(read.Ini_ReadDefinition(), 0);
  EXPECT_EQ(Text(read.IndexDescription), description);
  EXPECT_EQ(Text(read.FileLocationSet), locations);
}

TEST_F(DefinitionFileTest, LineBreaksInValuesBecomeBlanks) {
  CIDXDEF written;
  written.DataFileName = file().c_str();
  written.IndexDescription = "one\r\nSensitivity=7\ntwo\r";
  written.FileLocationSet = "/data\n/x";
  ASSERT_NE(written.Ini_WriteDefinition(), 0);
  const std::string bytes = ReadFileBytes(file());
  // The blank at its end is kept by quotes that the reader removes.
  EXPECT_NE(bytes.find("Index Description=\"one  Sensitivity=7 two \"\r\n"), std::string::npos);
  // In a set a line break parts two specs.
  EXPECT_NE(bytes.find("File Location Set=/data;/x\r\n"), std::string::npos);

  CIDXDEF read;
  read.DataFileName = file().c_str();
  read.ShortIndexName = "N";
  ASSERT_NE(read.Ini_ReadDefinition(), 0);
  EXPECT_EQ(read.Sensitivity, 1);  // nothing was injected
  EXPECT_EQ(Text(read.IndexDescription), "one  Sensitivity=7 two ");

  // A folder cannot be kept with a line break in it: the write is refused
  // and the file stays as it was.
  written.IndexLocation = "/data\n/x";
  EXPECT_EQ(written.Ini_WriteDefinition(), 0);
  EXPECT_EQ(ReadFileBytes(file()), bytes);
}

TEST_F(DefinitionFileTest, DescriptionsThatTheReaderWouldChangeAreQuoted) {
  struct Case {
    const char* description;
    const char* line;  // as written
  };
  const Case kCases[] = {
      {"plain", "Index Description=plain\r\n"},
      {"\"Quoted\" or not", "Index Description=\"Quoted\" or not\r\n"},
      {"\"", "Index Description=\"\r\n"},
      {" spaced ", "Index Description=\" spaced \"\r\n"},
      {"\ttabbed", "Index Description=\"\ttabbed\"\r\n"},
      {"\"Quoted\"", "Index Description=\"\"Quoted\"\"\r\n"},
      {"'single'", "Index Description=\"'single'\"\r\n"},
      {"\"\"", "Index Description=\"\"\"\"\r\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.description);
    CIDXDEF written;
    written.IndexDescription = c.description;
    CIDXDEF read;
    WriteAndReadBack(&written, c.line, &read);
    EXPECT_EQ(Text(read.IndexDescription), c.description);
  }
}

TEST_F(DefinitionFileTest, ADescriptionReadFromAFileSurvivesBeingWrittenAgain) {
  // The reader takes one pair of quotes away; writing must not take more.
  std::string bytes = kDefaultFile;
  const std::string empty_description = "Index Description=\r\n";
  bytes.replace(bytes.find(empty_description), empty_description.size(),
                "Index Description=\" spaced \" \r\r\n");
  WriteFileBytes(file(), bytes);
  CIDXDEF first;
  first.DataFileName = file().c_str();
  first.ShortIndexName = "N";
  ASSERT_NE(first.Ini_ReadDefinition(), 0);
  // What the line holds is the system reader's to say (the POSIX layer's
  // keeps the quotes that more text follows, and the lone carriage return;
  // Windows trims the value and then takes the quotes away); what it gave
  // must come back, its line break as a blank.
  std::string expected = Text(first.IndexDescription);
  std::replace(expected.begin(), expected.end(), '\r', ' ');

  const std::string again = temp_.Path("again.ini");
  first.DataFileName = again.c_str();
  ASSERT_NE(first.Ini_WriteDefinition(), 0);
  CIDXDEF second;
  second.DataFileName = again.c_str();
  second.ShortIndexName = "N";
  ASSERT_NE(second.Ini_ReadDefinition(), 0);
  EXPECT_EQ(Text(second.IndexDescription), expected);
}

TEST_F(DefinitionFileTest, ReadingFillsMembersButNeedsAShortName) {
  WriteFileBytes(file(), "[general]\r\nIndex Description=Found\r\nSensitivity=5\r\n");
  CIDXDEF d;
  d.DataFileName = file().c_str();
  EXPECT_EQ(d.Ini_ReadDefinition(), 0);
  EXPECT_EQ(Text(d.IndexDescription), "Found");
  EXPECT_EQ(d.Sensitivity, 5);
  EXPECT_EQ(d.ScanBinaryFiles, 1);  // missing key: the default
  // Missing lists leave the schedules and times as they were.
  EXPECT_EQ(d.ScheduledUpdate.Interval, 3);
  EXPECT_EQ(d.ScheduledRebuild.Time.wHour, 12);
}

// A file that is missing or lacks a key gives defaults for what it lacks;
// a definition read from it and written again would lose its settings, so
// the read fails (the members still hold what was read).
TEST_F(DefinitionFileTest, MissingOrIncompleteFileFailsTheRead) {
  const std::string whole = kDefaultFile;
  std::string without_sensitivity = whole;
  without_sensitivity.erase(without_sensitivity.find("Sensitivity=1\r\n"), 15);
  struct Case {
    const char* what;
    const char* bytes;  // null: no file
  };
  const std::string cut_after_three_lines = whole.substr(0, whole.find("File Type Set"));
  const std::string cut_in_last_line = whole.substr(0, whole.rfind("Last Rebuild"));
  const std::string other_section = "[Other]" + whole.substr(whole.find("\r\n"));
  const Case cases[] = {
      {"missing file", nullptr},
      {"empty file", ""},
      {"section only", "[General]\r\n"},
      {"cut after three lines", cut_after_three_lines.c_str()},
      {"cut before the last line", cut_in_last_line.c_str()},
      {"another section", other_section.c_str()},
      {"one key left out", without_sensitivity.c_str()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::remove(file().c_str());
    if (c.bytes != nullptr) WriteFileBytes(file(), c.bytes);
    CIDXDEF d;
    d.DataFileName = file().c_str();
    d.ShortIndexName = "N";
    d.Sensitivity = 0;
    EXPECT_EQ(d.Ini_ReadDefinition(), 0);
  }
  WriteFileBytes(file(), whole);
  CIDXDEF d;
  d.DataFileName = file().c_str();
  d.ShortIndexName = "N";
  EXPECT_NE(d.Ini_ReadDefinition(), 0);
  // Key names are found without regard to case, as the reader finds them.
  std::string lower = whole;
  for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  WriteFileBytes(file(), lower);
  EXPECT_NE(d.Ini_ReadDefinition(), 0);
}

// The folder above the index is a path, not a set of specs: it is written
// and read back exactly, whatever it holds.
TEST_F(DefinitionFileTest, IndexLocationIsKeptAsThePathItIs) {
  struct Case {
    const char* location;
    const char* line;  // as written
  };
  const Case cases[] = {
      {"/data/indexes", "Index Location=/data/indexes\r\n"},
      {"/data/dir;", "Index Location=/data/dir;\r\n"},
      {"/data/a;b|1", "Index Location=/data/a;b|1\r\n"},
      {"/data/x|2", "Index Location=/data/x|2\r\n"},
      {"/data/ends in a blank ", "Index Location=\"/data/ends in a blank \"\r\n"},
      {"'quoted'", "Index Location=\"'quoted'\"\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.location);
    CIDXDEF written;
    written.IndexLocation = c.location;
    CIDXDEF read;
    WriteAndReadBack(&written, c.line, &read);
    EXPECT_EQ(Text(read.IndexLocation), c.location);
    EXPECT_EQ(Text(read.IndexDir), std::string(c.location) + kPathSeparator + "N");
  }
}

// The new file takes the old one's place in one step: a reader that opened
// the old file keeps reading all of it, the path gives all of the new one,
// and no scratch file stays behind.
TEST_F(DefinitionFileTest, WritingReplacesTheFileInOneStep) {
  if (!idxlib_testing::kOpenFilesMayBeRenamed) {
    GTEST_SKIP() << "a file held open by another handle cannot be replaced here";
  }
  CIDXDEF d;
  d.DataFileName = file().c_str();
  d.IndexDescription = "first";
  ASSERT_NE(d.Ini_WriteDefinition(), 0);
  const std::string first = ReadFileBytes(file());
  HANDLE reader = CreateFileA(file().c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  d.IndexDescription = "second, and longer than the first";
  EXPECT_NE(d.Ini_WriteDefinition(), 0);
  std::string seen(4096, '\0');
  DWORD count = 0;
  EXPECT_TRUE(ReadFile(reader, &seen[0], static_cast<DWORD>(seen.size()), &count, nullptr));
  seen.resize(count);
  CloseHandle(reader);
  EXPECT_EQ(seen, first);
  EXPECT_NE(ReadFileBytes(file()).find("Index Description=second, and longer"), std::string::npos);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(temp_.path())) {
    names.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(names, std::vector<std::string>{"def.ini"});
  // The scratch file beside it carries a scratch name of ours, which the
  // sweeps of index folders know.
  const std::string scratch = static_cast<const char*>(idxlib::DefinitionScratchPath(file().c_str()));
  EXPECT_EQ(scratch.rfind(temp_.path() + "/~idxlib-def.ini-", 0), 0u) << scratch;
  EXPECT_TRUE(idxscratch::IsScratchName(scratch.substr(scratch.rfind('/') + 1).c_str())) << scratch;
}

TEST_F(DefinitionFileTest, FailuresTouchNothing) {
  CIDXDEF d;
  // No file name.
  EXPECT_EQ(d.Ini_WriteDefinition(), 0);
  EXPECT_EQ(d.Ini_ReadDefinition(), 0);
  // A folder that does not exist.
  d.DataFileName = temp_.Path("no/such/def.ini").c_str();
  EXPECT_EQ(d.Ini_WriteDefinition(), 0);
}

}  // namespace
