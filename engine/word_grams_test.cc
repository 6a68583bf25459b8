#include "word_grams.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using dtss::DecodeBlockNumbers;

TEST(WordGramsTest, PatternGramsAreThoseOfItsLongLiteralRuns) {
  auto gram = [](const char* s) {
    return static_cast<uint32_t>(static_cast<unsigned char>(s[0])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(s[1])) << 8 |
           static_cast<unsigned char>(s[2]);
  };
  EXPECT_EQ(dtss::PatternGrams("*utex*"), (std::vector<uint32_t>{gram("tex"), gram("ute")}));
  EXPECT_EQ(dtss::PatternGrams("ab?cde*fg"), (std::vector<uint32_t>{gram("cde")}));
  EXPECT_EQ(dtss::PatternGrams("*ab*cd?"), std::vector<uint32_t>{});
  EXPECT_EQ(dtss::PatternGrams("\xC3\xBC" "t*"), std::vector<uint32_t>{gram("\xC3\xBCt")});
}

TEST(WordGramsTest, BlockNumbersDecodeAsWrittenAndDamageIsRefused) {
  std::string list;
  int64_t previous = 0;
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
  for (const std::string& d : damaged) {
    EXPECT_FALSE(DecodeBlockNumbers(d.data(), d.size(), &decoded)) << d.size();
  }
}

}  // namespace
