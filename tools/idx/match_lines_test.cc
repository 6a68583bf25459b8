// The lines a search result shows must be the file's real lines, numbered
// as an editor numbers them, with the marks on the words that matched.
#include "match_lines.h"
#include "result_lines.h"

#include <gtest/gtest.h>

#include <string>

namespace idx {
namespace {

// The lines as grep -n prints them ("N:" matching, "N-" around, "--"
// between groups), with the marks as [..].
std::string Shown(const std::string& text, const Places& places, size_t context,
                  size_t max_matching, bool* more) {
  std::string out;
  for (const ShownLine& line : PickMatchLines(text, places, context, max_matching, more)) {
    if (line.starts_group) out += "--|";
    out += std::to_string(line.number) + (line.matches ? ":" : "-");
    size_t at = 0;
    for (const auto& mark : line.marks) {
      out += line.text.substr(at, mark.first - at) + "[" +
             line.text.substr(mark.first, mark.second - mark.first) + "]";
      at = mark.second;
    }
    out += line.text.substr(at) + "|";
  }
  return out;
}

TEST(MatchLinesTest, PicksMatchingLinesWithTheirContext) {
  const std::string text = "one\ntwo x\nthree\nfour\nfive\nsix x\nseven\n";
  // "x" on line 2 (byte 8) and line 6 (byte 30).
  const Places places = {{8, 9}, {30, 31}};
  struct Case {
    size_t context;
    size_t max_matching;
    std::string shown;
    bool more;
  };
  const Case cases[] = {
      {0, 50, "2:two [x]|--|6:six [x]|", false},
      {1, 50, "1-one|2:two [x]|3-three|--|5-five|6:six [x]|7-seven|", false},
      {2, 50, "1-one|2:two [x]|3-three|4-four|5-five|6:six [x]|7-seven|", false},  // joined
      {0, 1, "2:two [x]|", true},
      {5, 1, "1-one|2:two [x]|3-three|4-four|5-five|6-six x|7-seven|", true},
  };
  for (const Case& c : cases) {
    bool more = false;
    EXPECT_EQ(Shown(text, places, c.context, c.max_matching, &more), c.shown)
        << c.context << "/" << c.max_matching;
    EXPECT_EQ(more, c.more);
  }
}

TEST(MatchLinesTest, NumbersLinesByEveryKindOfLineEnd) {
  bool more = false;
  // CR LF, a lone CR and LF each end one line; a place over a line end marks both parts.
  const std::string text = "a\r\nb x\rc\ny";
  EXPECT_EQ(Shown(text, {{5, 6}}, 0, 9, &more), "2:b [x]|");
  EXPECT_EQ(Shown(text, {{9, 10}}, 0, 9, &more), "4:[y]|");
  EXPECT_EQ(Shown("ab\ncd", {{1, 4}}, 0, 9, &more), "1:a[b]|2:[c]d|");
  EXPECT_EQ(Shown("", {}, 1, 9, &more), "");
}

// A long line (minified text) is cut around its first match, never inside
// a character, and is written with its marks; a file's escape bytes are
// shown, not sent to the terminal.
TEST(MatchLinesTest, ClipsLongLinesAndEscapesControls) {
  ShownLine line{7, std::string(100, 'a') + "\xC3\xA9" + "MATCH" + std::string(100, 'b'), true,
                 {{102, 107}}, false};
  ClipLine(&line, 40);
  EXPECT_EQ(line.text.substr(0, 3), "...");
  EXPECT_EQ(line.text.substr(line.text.size() - 3), "...");
  ASSERT_EQ(line.marks.size(), 1u);
  EXPECT_EQ(line.text.substr(line.marks[0].first, 5), "MATCH");
  EXPECT_NE(line.text.find("\xC3\xA9"), std::string::npos);

  ShownLine plain{12, "a\tb \x1b[2J x", true, {{9, 10}}, false};
  EXPECT_EQ(FormatShownLine(plain, false), "12:a\tb \\x1b[2J x");
  EXPECT_EQ(FormatShownLine(plain, true),
            "\x1b[32m12\x1b[m:a\tb \\x1b[2J \x1b[01;31mx\x1b[m");
  plain.matches = false;
  plain.marks.clear();
  EXPECT_EQ(FormatShownLine(plain, false), "12-a\tb \\x1b[2J x");
}

}  // namespace
}  // namespace idx
