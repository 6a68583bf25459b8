// Makes the blocks of a new index's word list, and the gram lists of those
// blocks, from its sorted words on a thread of its own, so that a create
// writes its last rows of word files meanwhile and its own thread only
// stores what was made. The blocks and lists are exactly those that the
// word list's own writer makes of the same words (see word_gram_lists.h).
// The words are read in place: they stay unchanged and alive until Wait()
// has returned or the maker is destroyed. Members are for one thread, the
// one that made the maker.
#ifndef ENGINE_WORD_LIST_MAKER_H_
#define ENGINE_WORD_LIST_MAKER_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "word_grams.h"

namespace dtss {

// Splits `words` (sorted, each followed by a line feed) into the word
// list's blocks, views of `words`: whole words, in order, a block closed
// before the word that would take it past `blockBytes` (a longer word alone
// in its block).
std::vector<std::string_view> SplitWordBlocks(std::string_view words, size_t blockBytes);

class WordListMaker {
 public:
  // Starts making the list of `words` (as SplitWordBlocks takes them), the
  // blocks numbered from 1, with four-byte grams when `longGrams`.
  WordListMaker(std::string_view words, size_t blockBytes, bool longGrams);
  ~WordListMaker();  // waits for the thread
  WordListMaker(const WordListMaker&) = delete;
  WordListMaker& operator=(const WordListMaker&) = delete;

  struct Made {
    std::vector<std::string_view> blocks;  // block k + 1 at k, in the words
    // Each gram that a block holds, ascending, and the encoded list of its
    // blocks (word_grams.h): gram k's list is lists[listEnds[k - 1],
    // listEnds[k]), from 0 for the first.
    std::vector<Gram> grams;
    std::vector<size_t> listEnds;
    std::string lists;
  };
  // Waits until the list is made; what it returns lives as long as the maker.
  const Made& Wait();

 private:
  void Make(std::string_view words, size_t blockBytes, bool longGrams);

  Made made_;
  std::thread thread_;
};

}  // namespace dtss

#endif  // ENGINE_WORD_LIST_MAKER_H_
