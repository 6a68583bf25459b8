/*
 * Checks that patterns, single words and whole lists are cut into grams that agree with each
 * other, and that block numbers survive encoding while damaged lists are refused. Short and Long
 * build the expected grams by hand, apart from the code under test, so a change to the stored form
 * of a gram shows up here.
 */
#include "word_grams.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

namespace {

using dtss::DecodeBlockNumbers;
using dtss::Gram;

// Reads three bytes of `s`, so a letter beyond ASCII counts with each of its bytes: "\xC3\xBCt" is
// one whole gram.
Gram Short(const char* s) {
  const auto* b = reinterpret_cast<const unsigned char*>(s);
  return Gram{b[0]} << 16 | Gram{b[1]} << 8 | b[2];
}

// Four bytes, `$` standing for the word's end.
Gram Long(const char* s) {
  Gram gram = dtss::kLongGram;
  for (int i = 0; i < 4; ++i) {
    unsigned char c = static_cast<unsigned char>(s[i] == '$' ? '\n' : s[i]);
    // The first byte lands at bit 24 and the fourth at bit 0, so "ock$" has the line feed as its
    // lowest byte.
    gram |= Gram{c} << (24 - 8 * i);
  }
  return gram;
}

TEST(WordGramsTest, PatternGramsAreThoseOfItsLongLiteralRuns) {
  struct Case {
    const char* pattern;
    bool longGrams;
    std::vector<Gram> grams;
  };
  // The expected grams stand in ascending order, as PatternGrams sorts them: "tex" before "ute",
  // though the pattern has them the other way round. Three-byte grams precede four-byte ones,
  // whatever their letters, because of the kLongGram bit; hence "xyz" before "lock".
  const Case cases[] = {
      {"*utex*", false, {Short("tex"), Short("ute")}},
      {"ab?cde*fg", false, {Short("cde")}},
      {"*ab*cd?", false, {}},
      {"\xC3\xBC" "t*", false, {Short("\xC3\xBCt")}},
      {"*lock", false, {Short("loc"), Short("ock")}},
      // Four-byte grams where a run has four bytes, its end counted when it
      // ends the pattern; three-byte grams for the other runs of three.
      {"*utex*", true, {Long("utex")}},
      {"*mutex*", true, {Long("mute"), Long("utex")}},
      {"*lock", true, {Long("lock"), Long("ock$")}},
      {"*ock", true, {Long("ock$")}},
      {"*ck", true, {}},
      {"*ock*", true, {Short("ock")}},
      {"*ab?cde*fg", true, {Short("cde")}},
      {"*xyz?lock*", true, {Short("xyz"), Long("lock")}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dtss::PatternGrams(c.pattern, c.longGrams), c.grams)
        << c.pattern << (c.longGrams ? " (long)" : "");
  }
}

// What a pattern asks for, a matching word holds: the pattern's grams are
// among the word's, with and without four-byte grams.
TEST(WordGramsTest, MatchingWordsHoldTheirPatternsGrams) {
  const std::pair<const char*, const char*> matches[] = {
      {"*utex*", "pthread_mutex_t"}, {"*lock", "spinlock"}, {"*ock", "ock"},
      {"*lock*", "lock"},            {"*ex?lock", "mutex_lock"},
  };
  for (bool longGrams : {false, true}) {
    for (const auto& m : matches) {
      std::vector<Gram> word;
      dtss::AppendWordGrams(m.second, longGrams, &word);
      // Only this direction must hold: the word may have more grams than the pattern asks for.
      // "*ock" against "ock" is the tightest case, where with four-byte grams the match rests on
      // the gram with the word's end alone.
      for (Gram gram : dtss::PatternGrams(m.first, longGrams)) {
        EXPECT_NE(std::find(word.begin(), word.end(), gram), word.end())
            << m.first << " / " << m.second << (longGrams ? " (long)" : "");
      }
    }
  }
}

TEST(WordGramsTest, AListsGramsAreThoseOfItsWords) {
  const std::vector<std::string> words = {"ab", "abc", "lock", "x", "mutexes", "\xC3\xBCtex"};
  std::string list;
  // "ab" and "x" are too short for any gram, so a window reaching over a line feed into the next
  // word would show as an extra one.
  for (const std::string& w : words) list += w + "\n";
  for (bool longGrams : {false, true}) {
    std::vector<Gram> each, whole;
    for (const std::string& w : words) dtss::AppendWordGrams(w, longGrams, &each);
    dtss::AppendListGrams(list, longGrams, &whole);
    // The two ways differ in order: a single word gives all its three-byte grams first, a list
    // gives both lengths in turn. Repeats are kept, so their number is compared too.
    std::sort(each.begin(), each.end());
    std::sort(whole.begin(), whole.end());
    EXPECT_EQ(whole, each) << (longGrams ? "long" : "short");
  }
}

TEST(WordGramsTest, BlockNumbersDecodeAsWrittenAndDamageIsRefused) {
  std::string list;
  int64_t previous = 0;
  // The steps are 1, 1, 128, 19870 and 2^33 - 20000, which take 1, 1, 2, 3 and 5 bytes at seven
  // bits each.
  const std::vector<int64_t> blocks = {1, 2, 130, 20000, int64_t{1} << 33};
  for (int64_t block : blocks) {
    dtss::AppendBlockNumber(previous, block, &list);
    previous = block;
  }
  std::vector<int64_t> decoded;
  ASSERT_TRUE(DecodeBlockNumbers(list.data(), list.size(), &decoded));
  EXPECT_EQ(decoded, blocks);
  const std::string damaged[] = {
      std::string("\x01\x00", 2),           // a step of zero: not ascending
      "\x81",                               // a number cut short
      "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x7F",   // a number past any block
  };
  // The sizes 2, 1 and 8 differ, so the size printed on a failure tells which case it was.
  for (const std::string& d : damaged) {
    EXPECT_FALSE(DecodeBlockNumbers(d.data(), d.size(), &decoded)) << d.size();
  }
}

}  // namespace
