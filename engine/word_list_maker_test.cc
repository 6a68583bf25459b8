#include "word_list_maker.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "word_gram_lists.h"

namespace {

using dtss::Gram;
using dtss::SplitWordBlocks;
using dtss::WordListMaker;

// Blocks hold whole words; one closes before the word that would take it
// past the limit, and a word over the limit stands alone.
TEST(SplitWordBlocksTest, BlocksCloseBeforeTheWordThatWouldOverflow) {
  struct Case {
    const char* words;
    size_t blockBytes;
    std::vector<std::string_view> blocks;
  };
  const Case cases[] = {
      {"", 8, {}},
      {"ab\ncd\n", 6, {"ab\ncd\n"}},                       // exactly full
      {"ab\ncd\nef\n", 6, {"ab\ncd\n", "ef\n"}},
      {"a\nlongerword\nb\n", 6, {"a\n", "longerword\n", "b\n"}},
      {"longerword\nb\n", 6, {"longerword\n", "b\n"}},
      {"\nab\n", 3, {"\n", "ab\n"}},                       // an empty word is a word
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words);
    EXPECT_EQ(SplitWordBlocks(c.words, c.blockBytes), c.blocks);
  }
}

// The maker's blocks and gram lists are those a builder gives when fed the
// same blocks one by one, however many pairs the words hold.
TEST(WordListMakerTest, MakesTheBlocksAndGramListsOfTheWordListWriter) {
  std::string words;
  for (int i = 0; i < 3000; ++i) words += "w" + std::to_string(100000 + i * 7) + "utex\n";
  for (bool longGrams : {false, true}) {
    SCOPED_TRACE(longGrams ? "long grams" : "three-byte grams");
    WordListMaker maker(words, 200, longGrams);
    const WordListMaker::Made& made = maker.Wait();
    std::vector<std::string_view> blocks = SplitWordBlocks(words, 200);
    ASSERT_EQ(made.blocks, blocks);
    ASSERT_GT(blocks.size(), 100u);
    dtss::GramListBuilder builder(longGrams);
    for (size_t k = 0; k < blocks.size(); ++k) {
      builder.Add(static_cast<int64_t>(k + 1), std::string(blocks[k]));
    }
    std::vector<std::pair<Gram, std::string>> expected, got;
    builder.Write([](int64_t, std::string*) { return false; },
                  [&](Gram gram, const std::string& list) {
                    expected.emplace_back(gram, list);
                    return 0;
                  },
                  -1);
    ASSERT_EQ(made.grams.size(), made.listEnds.size());
    size_t begin = 0;
    for (size_t k = 0; k < made.grams.size(); ++k) {
      got.emplace_back(made.grams[k], made.lists.substr(begin, made.listEnds[k] - begin));
      begin = made.listEnds[k];
    }
    EXPECT_EQ(got, expected);
  }
}

}  // namespace
