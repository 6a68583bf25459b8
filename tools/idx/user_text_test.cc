#include "user_text.h"

#include <gtest/gtest.h>

namespace idx {
namespace {

TEST(UserTextTest, PrintableKeepsOneLineAndEveryOtherByte) {
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"plain 'name'", "plain 'name'"},
      {"two\nlines\r\tand tab", "two\\nlines\\r\\tand tab"},
      {std::string("nul\0esc\x1b[2Jdel\x7f", 15), "nul\\x00esc\\x1b[2Jdel\\x7f"},
      // Bytes above 0x7F are part of the name as the user gave it.
      {"caf\xc3\xa9 \xff", "caf\xc3\xa9 \xff"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Printable(c.in), c.out) << c.out;
    EXPECT_EQ(HoldsControl(c.in), c.in != c.out) << c.out;
  }
}

TEST(UserTextTest, TrimBlanksDropsOnlyTheEnds) {
  EXPECT_EQ(TrimBlanks(" \t a b \t"), "a b");
  EXPECT_EQ(TrimBlanks(" \t "), "");
  EXPECT_EQ(TrimBlanks("x"), "x");
}

}  // namespace
}  // namespace idx
