#include "word_gram_lists.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <utility>
#include <vector>

namespace {

using dtss::Gram;
using dtss::GramListBuilder;
using Rows = std::vector<std::pair<Gram, std::string>>;

const std::vector<std::string> kBlocks = {
    "abcd\nlock\nmutex\n", "block\nmutexes\nsock\n", "sockets\nspinlock\nunlock\n",
    "\xC3\xBCtex\nzzz\n"};

// The rows a builder gives for kBlocks, gathering at most `maxPairs` pairs
// at a time; `readable` blocks can be read again (all when negative).
int Build(bool longGrams, size_t maxPairs, Rows* rows, int readable = -1) {
  GramListBuilder builder(longGrams, maxPairs);
  for (size_t i = 0; i < kBlocks.size(); ++i) builder.Add(static_cast<int64_t>(i + 1), kBlocks[i]);
  return builder.Write(
      [&](int64_t id, std::string* block) {
        if (readable >= 0 && id > readable) return false;
        *block = kBlocks[static_cast<size_t>(id - 1)];
        return true;
      },
      [&](Gram gram, const std::string& list) {
        rows->emplace_back(gram, list);
        return 0;
      },
      -7);
}

// However little memory it may take, the builder gives the same rows: every
// gram once, ascending, with exactly the blocks whose words hold it.
TEST(GramListBuilderTest, SlicedListsAreTheListsGatheredAtOnce) {
  for (bool longGrams : {false, true}) {
    SCOPED_TRACE(longGrams ? "long grams" : "three-byte grams");
    Rows whole;
    ASSERT_EQ(Build(longGrams, size_t{1} << 20, &whole), 0);
    ASSERT_FALSE(whole.empty());
    for (size_t i = 1; i < whole.size(); ++i) EXPECT_LT(whole[i - 1].first, whole[i].first);
    for (const auto& row : whole) {
      std::vector<int64_t> blocks;
      ASSERT_TRUE(dtss::DecodeBlockNumbers(row.second.data(), row.second.size(), &blocks));
      for (size_t b = 0; b < kBlocks.size(); ++b) {
        std::vector<Gram> grams;
        for (size_t pos = 0; pos < kBlocks[b].size();) {
          size_t end = kBlocks[b].find('\n', pos);
          dtss::AppendWordGrams(kBlocks[b].substr(pos, end - pos), longGrams, &grams);
          pos = end + 1;
        }
        bool holds = std::find(grams.begin(), grams.end(), row.first) != grams.end();
        bool listed = std::find(blocks.begin(), blocks.end(), int64_t(b + 1)) != blocks.end();
        EXPECT_EQ(holds, listed) << row.first << " in block " << b + 1;
      }
    }
    for (size_t maxPairs : {1, 5, 40}) {
      Rows sliced;
      ASSERT_EQ(Build(longGrams, maxPairs, &sliced), 0) << maxPairs;
      EXPECT_EQ(sliced, whole) << maxPairs;
    }
  }
}

TEST(GramListBuilderTest, ABlockThatCannotBeReadAgainFailsTheSlicedWrite) {
  Rows rows;
  EXPECT_EQ(Build(true, 5, &rows, 2), -7);
  Rows whole;
  EXPECT_EQ(Build(true, size_t{1} << 20, &whole, 0), 0);  // nothing read again
}

}  // namespace
