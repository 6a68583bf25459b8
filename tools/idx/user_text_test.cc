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

// Every byte value at every place of texts up to two words and a tail
// long, among bytes just above and below the control range.
TEST(UserTextTest, HoldsControlFindsEveryControlByteAtEveryPlace) {
  for (size_t length = 1; length <= 19; ++length) {
    for (size_t place = 0; place < length; ++place) {
      for (int value = 0; value < 256; ++value) {
        const char fillers[] = {' ', '\x80', '\x7E', '\xFF'};
        std::string text(length, fillers[(length + place) % 4]);
        text[place] = static_cast<char>(value);
        const bool control = value < 0x20 || value == 0x7F;
        ASSERT_EQ(HoldsControl(text), control) << length << " " << place << " " << value;
      }
    }
  }
}

TEST(UserTextTest, TrimBlanksDropsOnlyTheEnds) {
  EXPECT_EQ(TrimBlanks(" \t a b \t"), "a b");
  EXPECT_EQ(TrimBlanks(" \t "), "");
  EXPECT_EQ(TrimBlanks("x"), "x");
}

}  // namespace
}  // namespace idx
