// W32_MatchDosPattern: the name rules of the folder search.
#include <string>

#include "gtest/gtest.h"
#include "win32/files.h"

namespace {

// Checks W32_MatchDosPattern with a table of pattern and name pairs, then with null arguments and
// with a long name that would expose runaway backtracking.
struct MatchCase {
  const char* pattern;
  const char* name;
  bool matches;
};

// "file.*" accepts "file" because a trailing ".*" may be dropped for a name without a dot; "filex"
// still fails, as the remaining "file" must match it whole.
const MatchCase kMatchCases[] = {
    {"*", "anything.at.all", true},
    {"*", ".", true},
    {"*.*", "noextension", true},
    {"*.*", "a.b", true},
    {"*.*", "..", true},
    {"*.txt", "NOTES.TXT", true},
    {"*.txt", "notes.txt.bak", false},
    {"*.txt", "txt", false},
    {"a?c", "abc", true},
    {"a?c", "ac", false},
    {"a?c", "abbc", false},
    {"?", "", false},
    {"a*b*c", "aXXbYYc", true},
    {"a*b*c", "aXXbYY", false},
    {"*a", "banana", true},
    {"**", "x", true},
    {"file.*", "file", true},
    {"file.*", "FILE.c", true},
    {"file.*", "filex", false},
    {"f?le.*", "Fole", true},
    {"abc", "ABC", true},
    {"abc", "abcd", false},
    {"", "", true},
    {"", "a", false},
    // Only ASCII letters fold; other bytes match only themselves.
    {"\xe9*", "\xe9t\xe9", true},
    {"\xe9*", "\xc9t\xe9", false},
};

TEST(DosPatternTest, Cases) {
  for (const MatchCase& c : kMatchCases) {
    // Any nonzero BOOL counts as a match, so the result is reduced to a bool before the
    // comparison.
    EXPECT_EQ(W32_MatchDosPattern(c.pattern, c.name) != FALSE, c.matches)
        << "pattern \"" << c.pattern << "\" name \"" << c.name << "\"";
  }
}

TEST(DosPatternTest, NullIsNoMatch) {
  EXPECT_FALSE(W32_MatchDosPattern(nullptr, "a"));
  EXPECT_FALSE(W32_MatchDosPattern("*", nullptr));
}

TEST(DosPatternTest, ManyStarsAgainstALongNameFinishQuickly) {
  // Backtracking into every star would take exponential time here.
  const std::string name(20000, 'a');
  // The name has no 'b', so the matcher must exhaust its retries before it can refuse.
  EXPECT_FALSE(W32_MatchDosPattern("*a*a*a*a*a*a*a*a*b", name.c_str()));
  EXPECT_TRUE(W32_MatchDosPattern("*a*a*a*a*a*a*a*a*", name.c_str()));
}

}  // namespace
