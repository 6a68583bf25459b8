// A file's words are counted exactly, whatever their number, bytes or
// repeats, and a counter used for one file after another starts afresh.
#include "word_counter.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

namespace dtss {
namespace {

using Counts = std::map<std::string, int64_t>;

// A word stream of `distinct` words (one to forty bytes, some beyond ASCII,
// many sharing their first bytes), each standing a random number of times.
std::string MakeStream(size_t distinct, unsigned seed, Counts* expected) {
  std::mt19937 random(seed);
  std::vector<std::string> words;
  for (size_t k = 0; k < distinct; ++k) {
    std::string word = k % 3 == 0 ? "prefixed" : "";
    word += std::to_string(k);
    if (k % 5 == 0) word += "\xC3\xA9";
    while (word.size() < 1 + random() % 40) word += static_cast<char>('a' + random() % 26);
    words.push_back(word);
  }
  std::string stream(kWordStreamMark, 2);
  expected->clear();
  for (size_t n = 0; n < 4 * distinct; ++n) {
    const std::string& word = words[random() % distinct];
    ++(*expected)[word];
    stream += word + ' ';
  }
  return stream;
}

TEST(WordCounterTest, CountsEveryWordOnceWithItsRepeats) {
  WordCounter counter;  // one counter for all files, large and small
  for (size_t distinct : {1, 40, 5000, 3, 70000, 10}) {
    Counts expected;
    std::string stream = MakeStream(distinct, static_cast<unsigned>(distinct), &expected);
    CountedWords counted;
    counter.Count(stream, FoldSettings(), &counted);
    Counts got;
    for (const CountedWords::Word& word : counted.words) {
      std::string text(counted.Text(word));
      EXPECT_TRUE(got.emplace(text, word.count).second) << "counted twice: " << text;
      EXPECT_EQ(word.hash, HashWord(text.data(), text.size()));
    }
    EXPECT_EQ(got, expected) << distinct << " distinct words";
  }
}

}  // namespace
}  // namespace dtss
