/*
 * Cuts a sorted word list into blocks and builds the blocks' gram lists on a thread that starts
 * with the object. Only Make() writes made_, and Wait() joins the thread before handing it out, so
 * no lock is needed. Splitting comes first, since the builder numbers blocks by position and may
 * ask for one again by that number.
 */
#include "word_list_maker.h"

#include "word_gram_lists.h"

namespace dtss {

std::vector<std::string_view> SplitWordBlocks(std::string_view words, size_t blockBytes) {
  std::vector<std::string_view> blocks;
  size_t start = 0;  // of the block being filled
  for (size_t pos = 0; pos < words.size();) {
    size_t end = words.find('\n', pos);
    end = end == std::string_view::npos ? words.size() : end + 1;
    // Without pos > start, an overlong first word would close an empty block. With a limit of 6,
    // "ab\ncd\nef\n" is cut at 6, as 9 - 0 > 6.
    if (pos > start && end - start > blockBytes) {
      blocks.emplace_back(words.substr(start, pos - start));
      start = pos;
    }
    pos = end;
  }
  if (start < words.size()) blocks.emplace_back(words.substr(start));
  return blocks;
}

// made_ is declared before thread_, so it exists when the thread starts.
WordListMaker::WordListMaker(std::string_view words, size_t blockBytes, bool longGrams)
    : thread_([this, words, blockBytes, longGrams] { Make(words, blockBytes, longGrams); }) {}

WordListMaker::~WordListMaker() {
  if (thread_.joinable()) thread_.join();
}

const WordListMaker::Made& WordListMaker::Wait() {
  if (thread_.joinable()) thread_.join();
  return made_;
}

void WordListMaker::Make(std::string_view words, size_t blockBytes, bool longGrams) {
  made_.blocks = SplitWordBlocks(words, blockBytes);
  GramListBuilder grams(longGrams);
  std::string block;
  for (size_t k = 0; k < made_.blocks.size(); ++k) {
    block.assign(made_.blocks[k]);
    grams.Add(static_cast<int64_t>(k + 1), block);
  }
  // Every block is at hand, so reading one again cannot fail.
  const std::vector<std::string_view>& blocks = made_.blocks;
  grams.Write(
      [&blocks](int64_t id, std::string* text) {
        text->assign(blocks[static_cast<size_t>(id - 1)]);
        return true;
      },
      [this](Gram gram, const std::string& list) {
        made_.grams.push_back(gram);
        made_.lists += list;
        made_.listEnds.push_back(made_.lists.size());
        return 0;
      },
      0);
}

}  // namespace dtss
