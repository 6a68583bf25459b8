// Canonical composition, and the words the tokenizer makes of composed and
// decomposed text and of scripts written without blanks.
#include "unicode_normalization.h"

#include <gtest/gtest.h>

#include "scanned_words.h"
#include "tokenizer.h"

namespace dtss {
namespace {

// The expected code points are written out, so the check does not lean on the tables that the code
// itself reads.
TEST(UnicodeNormalizationTest, ComposesAsFormC) {
  struct Case {
    const char* what;
    std::vector<uint32_t> in, out;
  } cases[] = {
      {"letter and mark", {'e', 0x301}, {0xE9}},
      {"marks out of order", {'a', 0x301, 0x323}, {0x1EA1, 0x301}},
      {"second mark of another class", {'a', 0x323, 0x302}, {0x1EAD}},
      {"blocked by a mark of the same class", {'a', 0x301, 0x301}, {0xE1, 0x301}},
      {"singleton replaced", {0x212B}, {0xC5}},
      {"excluded composite stays apart", {0x0958}, {0x0915, 0x093C}},
      {"Hangul syllable from jamo", {0x1100, 0x1161, 0x11A8}, {0xAC01}},
      {"Hangul syllable and trailing jamo", {0xAC00, 0x11A8}, {0xAC01}},
      {"mark with no base kept", {0x301, 'e'}, {0x301, 'e'}},
      {"already composed", {0xE9, 'x'}, {0xE9, 'x'}},
  };
  for (const Case& c : cases) {
    // ComposeNfc works in place and the case is const, hence the copy.
    std::vector<uint32_t> text = c.in;
    ComposeNfc(&text);
    EXPECT_EQ(text, c.out) << c.what;
  }
  EXPECT_FALSE(MayChangeUnderNfc('e'));
  // ComposeNfc takes U+00E9 apart and rebuilds it, so the result is unchanged; U+212B below is no
  // mark, yet it is replaced even when alone.
  EXPECT_FALSE(MayChangeUnderNfc(0xE9));
  EXPECT_TRUE(MayChangeUnderNfc(0x301));
  EXPECT_TRUE(MayChangeUnderNfc(0x212B));
}

// Both strings spell the same three words. The decomposed one uses combining marks, U+212B in
// place of U+00C5, and three jamo in place of U+AC01.
TEST(UnicodeNormalizationTest, ComposedAndDecomposedTextGiveTheSameWords) {
  const std::string composed = "Caf\xC3\xA9 \xC3\x85ngstr\xC3\xB6m \xEA\xB0\x81";
  const std::string decomposed =
      "Cafe\xCC\x81 \xE2\x84\xABngstro\xCC\x88m \xE1\x84\x80\xE1\x85\xA1\xE1\x86\xA8";
  for (bool caseSensitive : {false, true}) {
    for (bool accentSensitive : {false, true}) {
      FoldSettings fold{caseSensitive, accentSensitive};
      EXPECT_EQ(ScannedWords(decomposed, fold), ScannedWords(composed, fold))
          << caseSensitive << accentSensitive;
      // Patterns must fold like the words, or a wildcard typed in one form would miss words
      // written in the other.
      EXPECT_EQ(FoldPattern("cafe\xCC\x81*", fold), FoldPattern("caf\xC3\xA9*", fold));
    }
  }
  // The comparisons above would also hold if both sides lost the accent; this pins that it is kept
  // while case is folded.
  EXPECT_EQ(ScannedWords(decomposed, FoldSettings{false, true})[0], "caf\xC3\xA9");
  // At the cut the two forms are cut alike.
  std::string longComposed = std::string(127, 'e') + "\xC3\xA9";
  // Before composition this is 129 code points in 130 bytes, against 128 in 129 for the composed
  // string; both compose to 127 plain letters and one accented.
  std::string longDecomposed = std::string(128, 'e') + "\xCC\x81";
  EXPECT_EQ(ScannedWords(longDecomposed, FoldSettings{}), ScannedWords(longComposed, FoldSettings{}));
}

TEST(UnicodeNormalizationTest, IdeographsAndKanaAreWordsByThemselves) {
  FoldSettings fold;
  // "Tokyo" in ideographs between Latin letters, then katakana with a
  // decomposed voiced mark (U+30C8 U+3099 composes to U+30C9).
  std::vector<std::string> words =
      ScannedWords("abc\xE6\x9D\xB1\xE4\xBA\xAC" "def \xE3\x83\x88\xE3\x82\x99", fold);
  // No blank separates the first four words: each ideograph ends the word before it and stands
  // alone.
  std::vector<std::string> expected = {"abc", "\xE6\x9D\xB1", "\xE4\xBA\xAC", "def",
                                       "\xE3\x83\x89"};
  EXPECT_EQ(words, expected);
  // The scan character by character agrees.
  std::string text = "x\xE6\x9D\xB1y";
  WordScanner scanner(text.data(), text.size(), fold);
  std::string word;
  size_t start, end;
  std::vector<std::string> byCharacter;
  while (scanner.NextByCharacter(&word, &start, &end)) byCharacter.push_back(word);
  // NextByCharacter is called directly here, so its splitting is checked against literal words.
  EXPECT_EQ(byCharacter, (std::vector<std::string>{"x", "\xE6\x9D\xB1", "y"}));
}

}  // namespace
}  // namespace dtss
