// CDATASTR: items and numbers split by a separator, as definition files and
// engine messages carry them.
#include "baseutil/cdatastr.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Checks how CDATASTR splits a text into items and numbers. The caller's index carries the
// position from one EnumItems call to the next, so each text starts at 0 and is read in order.
// Items collects the texts until a call answers 0, and stops at 100 so that an index that never
// advances fails a test instead of hanging it.
std::vector<std::string> Items(const char* text, char separator) {
  CDATASTR data(text);
  std::vector<std::string> items;
  unsigned int index = 0;
  CSTRING item;
  while (data.EnumItems(&index, &item, separator) && items.size() < 100) {
    items.push_back(static_cast<const char*>(item));
  }
  return items;
}

TEST(CdatastrTest, ItemsWithoutTheirBlanks) {
  struct Case {
    const char* text;
    char separator;
    std::vector<std::string> items;
  };
  // In "a, ,b, " the blank between two separators gives an empty item, while the blank after the
  // last one gives none.
  const Case cases[] = {
      {"1, 3, 0, 0", ',', {"1", "3", "0", "0"}},
      {"a,,b", ',', {"a", "", "b"}},
      {"a,", ',', {"a"}},
      {"a, ,b, ", ',', {"a", "", "b"}},
      {",a", ',', {"", "a"}},
      {"  x y \t, z", ',', {"x y", "z"}},
      {"one two", '\0', {"one two"}},  // '\0': the default ','
      {"a,b", '\0', {"a", "b"}},
      {"/home//me/", '/', {"", "home", "", "me"}},
      {"5   ", ' ', {"5"}},
      {"  5   7 ", ' ', {"5", "7"}},
      {"", ',', {}},
      {"   \t", ',', {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Items(c.text, c.separator), c.items) << "[" << c.text << "]";
  }
}

TEST(CdatastrTest, NumbersAndItemsWithoutOne) {
  CDATASTR data("1, 3, 0, 0, 12, 30, 4294967295, 99999999999, 12ab, x7, , -5, +5");
  // Result 0 covers both an item without a number and the end of the text; only the index, which
  // moves past an item, tells them apart.
  struct Step {
    int result;
    unsigned int number;  // expected when result is 1
  };
  const Step steps[] = {
      {1, 1},  {1, 3},           {1, 0},           {1, 0}, {1, 12},
      {1, 30}, {1, 0xFFFFFFFFu}, {1, 0xFFFFFFFFu},  // saturates
      {1, 12}, {0, 0},           {0, 0},           {0, 0}, {0, 0},
  };
  unsigned int index = 0;
  for (const Step& step : steps) {
    // A marker value, which must survive when the item has no number.
    unsigned int number = 424242;
    const unsigned int before = index;
    EXPECT_EQ(data.EnumItems(&index, &number, ','), step.result) << "at " << before;
    EXPECT_EQ(number, step.result ? step.number : 424242u) << "at " << before;
    EXPECT_GT(index, before) << "an item without a number is still passed";
  }
  unsigned int number = 424242;
  const unsigned int end = index;
  EXPECT_EQ(data.EnumItems(&index, &number, ','), 0);
  EXPECT_EQ(index, end);
  EXPECT_EQ(number, 424242u);
  EXPECT_EQ(data.EnumItems(nullptr, &number, ','), 0);
}

TEST(CdatastrTest, MessageNumberSplitByBlanks) {
  // The message handler takes characters 4 to 7 of an engine message.
  const std::string message = "ERR5   rest of the message";
  // The field is "5   ": after the 5 only blanks are left, so the second call finds nothing.
  CDATASTR field(message.substr(3, 4).c_str());
  unsigned int index = 0;
  unsigned int number = 0;
  EXPECT_EQ(field.EnumItems(&index, &number, ' '), 1);
  EXPECT_EQ(number, 5u);
  EXPECT_EQ(field.EnumItems(&index, &number, ' '), 0);

  // Leading blanks are skipped even when the blank is the separator, so no empty item comes before
  // 12.
  CDATASTR padded("  12");
  index = 0;
  EXPECT_EQ(padded.EnumItems(&index, &number, ' '), 1);
  EXPECT_EQ(number, 12u);
}

}  // namespace
