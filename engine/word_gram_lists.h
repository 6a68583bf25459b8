// Builds the stored gram lists of a word list (for each gram, the ascending
// numbers of the blocks holding it, see word_grams.h) from its blocks, in
// bounded memory: while the lists stay small they are gathered as the blocks
// are written; past that, the blocks are read again once for each slice of
// the grams' range. Either way the lists come out in ascending gram order,
// each complete. Not thread-safe.
#ifndef ENGINE_WORD_GRAM_LISTS_H_
#define ENGINE_WORD_GRAM_LISTS_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "word_grams.h"

namespace dtss {

class GramListBuilder {
 public:
  // `maxPairs`: the (gram, block) pairs gathered in memory at a time. A
  // word list's grams recur from block to block (7M pairs over 415k grams in
  // a list of 12 MB, about 5 bytes a pair): the default takes such a list
  // in one pass in about 40 MB, and one of 100 MB in 6 or 7 slices.
  explicit GramListBuilder(bool longGrams, size_t maxPairs = size_t{8} << 20);

  // Takes the words of block `id` (one a line), blocks in ascending order.
  void Add(int64_t id, const std::string& block);

  // Hands every gram with its encoded block list to `write`, ascending.
  // `read` gives the text of a block again (ids 1 .. the last added) when
  // the lists did not fit in memory. Returns the first result of `write`
  // that is not 0, or `unreadable` when `read` fails.
  using ReadBlock = std::function<bool(int64_t id, std::string* block)>;
  using WriteList = std::function<int(Gram gram, const std::string& list)>;
  int Write(const ReadBlock& read, const WriteList& write, int unreadable);

 private:
  // The lists being gathered: an open-addressing table from gram to list,
  // so that a pair costs one probe, and a block met again for a gram (its
  // words share it) is known by the list's last block.
  class Lists {
   public:
    // Adds `block` to the list of `gram` (blocks in ascending order); false
    // when the list ends with it already.
    bool Add(Gram gram, int64_t block);
    // Calls write(gram, list) in ascending gram order.
    int WriteSorted(const WriteList& write) const;

   private:
    struct List {
      Gram gram = 0;
      int64_t last = 0;
      std::string blocks;
    };
    void Grow();
    std::vector<uint32_t> slots_;  // 1 + index into lists_, 0 free
    std::vector<List> lists_;
  };
  // Sets scratch_ to the grams of `block`, possibly repeated.
  void BlockGrams(const std::string& block);

  bool longGrams_;
  size_t maxPairs_;
  int64_t lastBlock_ = 0;
  bool sliced_ = false;  // the lists outgrew maxPairs_: Write reads again
  size_t pairs_ = 0;
  Lists lists_;
  std::vector<size_t> bucketPairs_;  // pairs per bucket of the gram range
  std::vector<Gram> scratch_;
};

}  // namespace dtss

#endif  // ENGINE_WORD_GRAM_LISTS_H_
