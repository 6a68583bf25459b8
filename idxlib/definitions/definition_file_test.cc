// The definition file: exact bytes written, and what reads back.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "idxlib/idxlib.h"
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
  written.IndexLocation = "/data\n/x";
  ASSERT_NE(written.Ini_WriteDefinition(), 0);
  const std::string bytes = ReadFileBytes(file());
  // The blank at its end is kept by quotes that the reader removes.
  EXPECT_NE(bytes.find("Index Description=\"one  Sensitivity=7 two \"\r\n"), std::string::npos);
  // In a set a line break parts two specs.
  EXPECT_NE(bytes.find("Index Location=/data;/x\r\n"), std::string::npos);

  CIDXDEF read;
  read.DataFileName = file().c_str();
  read.ShortIndexName = "N";
  ASSERT_NE(read.Ini_ReadDefinition(), 0);
  EXPECT_EQ(read.Sensitivity, 1);  // nothing was injected
  EXPECT_EQ(Text(read.IndexDescription), "one  Sensitivity=7 two ");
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
    written.DataFileName = file().c_str();
    written.IndexDescription = c.description;
    ASSERT_NE(written.Ini_WriteDefinition(), 0);
    EXPECT_NE(ReadFileBytes(file()).find(c.line), std::string::npos);
    CIDXDEF read;
    read.DataFileName = file().c_str();
    read.ShortIndexName = "N";
    ASSERT_NE(read.Ini_ReadDefinition(), 0);
    EXPECT_EQ(Text(read.IndexDescription), c.description);
  }
}

TEST_F(DefinitionFileTest, ADescriptionReadFromAFileSurvivesBeingWrittenAgain) {
  // The reader takes one pair of quotes away; writing must not take more.
  WriteFileBytes(file(), "[General]\r\nIndex Description=\" spaced \" \r\r\n");
  CIDXDEF first;
  first.DataFileName = file().c_str();
  first.ShortIndexName = "N";
  ASSERT_NE(first.Ini_ReadDefinition(), 0);
  ASSERT_EQ(Text(first.IndexDescription), "\" spaced \" \r");

  const std::string again = temp_.Path("again.ini");
  first.DataFileName = again.c_str();
  ASSERT_NE(first.Ini_WriteDefinition(), 0);
  CIDXDEF second;
  second.DataFileName = again.c_str();
  second.ShortIndexName = "N";
  ASSERT_NE(second.Ini_ReadDefinition(), 0);
  EXPECT_EQ(Text(second.IndexDescription), "\" spaced \"  ");  // the line break a blank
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

TEST_F(DefinitionFileTest, MissingFileGivesDefaultsAndStillSucceeds) {
  CIDXDEF d;
  d.DataFileName = temp_.Path("missing.ini").c_str();
  d.ShortIndexName = "N";
  d.IndexDescription = "stale";
  d.Sensitivity = 9;
  EXPECT_NE(d.Ini_ReadDefinition(), 0);
  EXPECT_EQ(d.IndexDescription.GetStrLen(), 0u);
  EXPECT_EQ(d.Sensitivity, 1);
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
