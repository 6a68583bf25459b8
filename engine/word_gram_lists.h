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
#include <unordered_map>
#include <vector>

#include "word_grams.h"

namespace dtss {

class GramListBuilder {
 public:
  // `maxPairs`: the (gram, block) pairs gathered in memory at a time (one
  // costs about ten bytes: the default keeps under about 64 MiB).
  explicit GramListBuilder(bool longGrams, size_t maxPairs = size_t{6} << 20);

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
  struct List {
    int64_t last = 0;
    std::string blocks;
  };
  using Lists = std::unordered_map<Gram, List>;
  // A block's grams, each once; those in buckets [low, high) go to *lists.
  void Gather(int64_t id, const std::string& block, size_t low, size_t high, Lists* lists);
  static int WriteSorted(const Lists& lists, const WriteList& write);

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
