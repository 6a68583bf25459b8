#include "windows_command_line.h"

#include <gtest/gtest.h>

namespace command_line {
namespace {

// Each word comes back whole from the runtime's split of the line.
TEST(WindowsCommandLineTest, WordsAreQuotedAsTheRuntimeReadsThemBack) {
  struct Case {
    const char* word;
    const char* quoted;
  } cases[] = {
      {"run-due", "run-due"},
      {"C:\\idx\\idx.exe", "C:\\idx\\idx.exe"},  // backslashes alone are plain
      {"trailing\\\\", "trailing\\\\"},          // also at the end, with no quote after
      {"", "\"\""},
      {"idx run-due", "\"idx run-due\""},
      {"C:\\Program Files\\", "\"C:\\Program Files\\\\\""},  // before the closing quote
      {"two \\\\", "\"two \\\\\\\\\""},                      // each of a run doubled there
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"\"", "\"\\\"\""},
      {"a\\\"b", "\"a\\\\\\\"b\""},  // a\"b: the backslash doubled, the quote escaped
      {"tab\there", "\"tab\there\""},
      {"line\nbreak", "\"line\nbreak\""},
  };
  for (const Case& c : cases) EXPECT_EQ(QuotedWord(c.word), c.quoted) << c.word;
}

TEST(WindowsCommandLineTest, WordsAreJoinedByOneBlankAndEmptyOnesKeepTheirPlace) {
  EXPECT_EQ(CommandLineOf({"C:\\Windows\\system32\\schtasks.exe", "/Delete", "/TN", "idx run-due",
                           "/F"}),
            "C:\\Windows\\system32\\schtasks.exe /Delete /TN \"idx run-due\" /F");
  EXPECT_EQ(CommandLineOf({"", "x", ""}), "\"\" x \"\"");
  EXPECT_EQ(CommandLineOf({}), "");
}

}  // namespace
}  // namespace command_line
