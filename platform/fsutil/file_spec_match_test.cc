// FSUTIL_MatchFileSpec: the matches that the index lookup asks for, in both
// directions (a definition's file pattern against a name, a given pattern
// against a definition's file pattern), and its refusals.
#include <gtest/gtest.h>

#include "fsutil/fsutil.h"

namespace {

TEST(FileSpecMatchTest, DosPatternsWithoutRegardToCase) {
  struct Case {
    const char* pattern;
    const char* name;
    int match;
  };
  const Case cases[] = {
      {"*.txt", "REPORT.TXT", 1},
      {"*.TXT", "report.txt", 1},
      {"*.txt", "report.txt.bak", 0},
      {"*.*", "README", 1},
      {"*", "a.b.c", 1},
      {"report.*", "report", 1},
      {"?eport.txt", "Report.txt", 1},
      {"?.txt", "ab.txt", 0},
      {"*.doc", "*.doc", 1},
      {"*.txt", "*.doc", 0},
      {"r*.t?t", "r.txt", 1},
      {"", "a", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FSUTIL_MatchFileSpec(c.pattern, c.name, 0) != 0, c.match != 0)
        << c.pattern << " / " << c.name;
  }
}

TEST(FileSpecMatchTest, RefusesNullArgumentsAndUnknownOptions) {
  EXPECT_EQ(FSUTIL_MatchFileSpec(nullptr, "a", 0), 0);
  EXPECT_EQ(FSUTIL_MatchFileSpec("*", nullptr, 0), 0);
  EXPECT_EQ(FSUTIL_MatchFileSpec("*", "a", 1), 0);
  EXPECT_EQ(FSUTIL_MatchFileSpec("*", "a", -1), 0);
}

}  // namespace
