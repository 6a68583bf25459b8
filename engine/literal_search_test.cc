/*
 * Checks FindLiteral against std::string_view::find on random input, then against fixed places at
 * the edges.
 */
#include "literal_search.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>

namespace {

TEST(LiteralSearchTest, FindsWhatFindFindsAtEveryPlace) {
  // Texts of a small alphabet hold many near matches; lengths about the
  // eight places compared at once, every place to start from.
  std::mt19937 random(7);
  const std::string alphabet = "ab\n\xE9";
  for (int round = 0; round < 3000; ++round) {
    // Texts of 0 to 40 bytes and literals of 1 to 6: some literals outgrow their text, and both
    // the eight-place loop and the bytewise tail run.
    std::string text(random() % 41, ' '), literal(1 + random() % 6, ' ');
    for (char& c : text) c = alphabet[random() % alphabet.size()];
    for (char& c : literal) c = alphabet[random() % alphabet.size()];
    for (size_t from = 0; from <= text.size() + 1; ++from) {
      ASSERT_EQ(dtss::FindLiteral(text, literal, from), std::string_view(text).find(literal, from))
          << "'" << text << "' '" << literal << "' from " << from;
    }
  }
}

TEST(LiteralSearchTest, EdgesOfTextAndRun) {
  // In "mutex\nmutex_lock\n" the match at 1 lies before the start 2, so 7 is due. In the 20-byte
  // text the last possible start is 16, which two steps of eight leave to the tail.
  const struct {
    std::string_view text, literal;
    size_t from, place;
  } cases[] = {
      {"", "a", 0, std::string_view::npos},
      {"abc", "", 1, 1},
      {"abc", "", 4, std::string_view::npos},
      {"ab", "abc", 0, std::string_view::npos},
      {"mutex\nmutex_lock\n", "utex", 2, 7},
      {"0123456789abcdefutex", "utex", 0, 16},
      {"\xFF\xFE\xFF\xFF\xFE", "\xFF\xFE", 1, 3},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(dtss::FindLiteral(c.text, c.literal, c.from), c.place) << c.text;
  }
}

}  // namespace
