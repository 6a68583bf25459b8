// The gatherer hands over, per word, exactly the files handed to it with
// their hits, in id order, and its words in byte order; after a hand-over
// it gathers the next files alone, also once it gave its room back.
#include "word_files_gatherer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "word_files.h"

namespace dtss {
namespace {

using Expected = std::map<std::string, FileHits>;

// Words that share their first eight bytes or are the start of another,
// some beyond ASCII (bytes above 0x7F sort after every ASCII byte).
std::vector<std::string> WordPool() {
  std::vector<std::string> pool = {"a", "ab", "abcdefgh", "abcdefghi", "abcdefgh\xC3\xA9",
                                   "abcdefg", "\xC3\xA9t\xC3\xA9", "z", "zz", "\xE6\x9D\xB1"};
  for (int k = 0; k < 3000; ++k) pool.push_back("w" + std::to_string(k * 7919 % 100000));
  return pool;
}

// Hands files first..last over, each with a random choice of words.
void AddFiles(WordFilesGatherer* gatherer, int64_t first, int64_t last, Expected* expected) {
  static const std::vector<std::string> pool = WordPool();
  std::mt19937 random(static_cast<unsigned>(first));
  WordCounter counter;
  for (int64_t id = first; id <= last; ++id) {
    std::string stream(kWordStreamMark, 2);
    std::map<std::string, int64_t> counts;
    for (size_t n = random() % 200; n > 0; --n) {
      const std::string& word = pool[random() % (random() % 2 ? 20 : pool.size())];
      stream += word + ' ';
      ++counts[word];
    }
    for (const auto& count : counts) (*expected)[count.first].emplace_back(id, count.second);
    CountedWords counted;
    counter.Count(stream, FoldSettings(), &counted);
    gatherer->Add(id, std::move(counted));
  }
}

void ExpectGathered(WordFilesGatherer* gatherer, const Expected& expected) {
  const WordFilesGatherer::Gathered& gathered = gatherer->Wait();
  std::vector<std::string> words;
  for (uint32_t k : gatherer->WordOrder()) {
    const auto& word = gathered.words[k];
    std::string text(gathered.Text(word));
    words.push_back(text);
    FileHits files;
    ASSERT_TRUE(DecodeFileHits(word.files.list.data(), word.files.list.size(), word.files.first,
                               &files))
        << text;
    EXPECT_EQ(files.back().first, word.files.last) << text;
    auto found = expected.find(text);
    ASSERT_NE(found, expected.end()) << "not handed over: " << text;
    EXPECT_EQ(files, found->second) << text;
  }
  std::vector<std::string> sorted;
  for (const auto& entry : expected) sorted.push_back(entry.first);
  EXPECT_EQ(words, sorted);  // each word once, in byte order
}

TEST(WordFilesGathererTest, HandsOverEachWordsFilesInOrderAndStartsAfreshAfterwards) {
  WordFilesGatherer gatherer;
  Expected first, second;
  AddFiles(&gatherer, 1, 400, &first);
  ExpectGathered(&gatherer, first);
  gatherer.Clear();
  AddFiles(&gatherer, 401, 450, &second);
  ExpectGathered(&gatherer, second);
  gatherer.Release();
  EXPECT_TRUE(gatherer.Wait().words.empty());
  Expected third;  // with its room given back
  AddFiles(&gatherer, 451, 500, &third);
  ExpectGathered(&gatherer, third);
}

}  // namespace
}  // namespace dtss
