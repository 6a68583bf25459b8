/*
 * Gathers, for each gram, the encoded numbers of the blocks holding it, and hands the lists out in
 * ascending gram order. Add fills a hash table until the pairs pass the limit; from then on it
 * only counts pairs per bucket of the gram range. Write then either sorts the one table or cuts
 * the range into slices by those counts and reads all blocks again for each slice. Blocks must be
 * added with ids 1, 2, 3 and so on, since Write asks for each id up to the last.
 */
#include "word_gram_lists.h"

#include <algorithm>

namespace dtss {
namespace {

// Buckets follow the order of the grams: three-byte grams by their first two
// bytes, then four-byte grams by theirs.
constexpr size_t kBuckets = size_t{2} << 16;

// The bucket never falls as the gram rises, so slices written one after another stay sorted. "loc"
// (0x6C6F63) goes to 0x6C6F; "lock" goes to 0x16C6F, the mask having cut off the kLongGram bit.
size_t BucketOf(Gram gram) {
  if (gram < kLongGram) return static_cast<size_t>(gram >> 8) & 0xFFFF;
  return (size_t{1} << 16) + (static_cast<size_t>(gram >> 16) & 0xFFFF);
}

}  // namespace

GramListBuilder::GramListBuilder(bool longGrams, size_t maxPairs)
    : longGrams_(longGrams), maxPairs_(maxPairs), bucketPairs_(kBuckets, 0) {}

namespace {

// `mask` is the table's size less one, which picks a valid slot only because the size is a power
// of two.
size_t SlotOf(Gram gram, size_t mask) {
  return static_cast<size_t>((gram * 0x9E3779B97F4A7C15ull) >> 32) & mask;
}

}  // namespace

// Only the slots are rebuilt, from each list's index; the lists stay where they are. The table
// begins with 4096 slots and doubles, staying at most half full, so a probe always meets a free
// slot and ends.
void GramListBuilder::Lists::Grow() {
  std::vector<uint32_t> slots(slots_.empty() ? size_t{1} << 12 : slots_.size() * 2, 0);
  const size_t mask = slots.size() - 1;
  for (size_t i = 0; i < lists_.size(); ++i) {
    size_t slot = SlotOf(lists_[i].gram, mask);
    while (slots[slot] != 0) slot = (slot + 1) & mask;
    slots[slot] = static_cast<uint32_t>(i + 1);
  }
  slots_.swap(slots);
}

bool GramListBuilder::Lists::Add(Gram gram, int64_t block) {
  if (2 * (lists_.size() + 1) > slots_.size()) Grow();
  const size_t mask = slots_.size() - 1;
  size_t slot = SlotOf(gram, mask);
  while (slots_[slot] != 0 && lists_[slots_[slot] - 1].gram != gram) slot = (slot + 1) & mask;
  if (slots_[slot] == 0) {
    slots_[slot] = static_cast<uint32_t>(lists_.size() + 1);
    lists_.emplace_back();
    lists_.back().gram = gram;
  }
  // Taken only now, as emplace_back above may have moved the lists.
  List& list = lists_[slots_[slot] - 1];
  if (list.last == block) return false;
  // `last` starts at 0, so the first number stored is the block itself: blocks 3 and 7 are stored
  // as 3 and 4.
  AppendBlockNumber(list.last, block, &list.blocks);
  list.last = block;
  return true;
}

// Sorts pointers, so that neither the lists nor the slots pointing to them move.
int GramListBuilder::Lists::WriteSorted(const WriteList& write) const {
  std::vector<const List*> order;
  order.reserve(lists_.size());
  for (const List& list : lists_) order.push_back(&list);
  std::sort(order.begin(), order.end(),
            [](const List* a, const List* b) { return a->gram < b->gram; });
  for (const List* list : order) {
    int rc = write(list->gram, list->blocks);
    if (rc != 0) return rc;
  }
  return 0;
}

void GramListBuilder::BlockGrams(const std::string& block) {
  scratch_.clear();
  AppendListGrams(block, longGrams_, &scratch_);
}

void GramListBuilder::Add(int64_t id, const std::string& block) {
  lastBlock_ = id;
  BlockGrams(block);
  if (sliced_) {
    // Only counted, each once, for the slices that Write reads again.
    std::sort(scratch_.begin(), scratch_.end());
    // Lists::Add drops repeats within a block on the other path; dropping them here keeps both
    // ways of counting alike, so counts from before and after the switch add up.
    scratch_.erase(std::unique(scratch_.begin(), scratch_.end()), scratch_.end());
    for (Gram gram : scratch_) ++bucketPairs_[BucketOf(gram)];
    pairs_ += scratch_.size();
    return;
  }
  for (Gram gram : scratch_) {
    if (!lists_.Add(gram, id)) continue;
    ++bucketPairs_[BucketOf(gram)];
    ++pairs_;
  }
  // Checked after a whole block, so the pairs may pass the limit by up to one block's grams before
  // the table is dropped.
  if (pairs_ > maxPairs_) {
    sliced_ = true;
    lists_ = Lists();  // its memory back now
  }
}

int GramListBuilder::Write(const ReadBlock& read, const WriteList& write, int unreadable) {
  if (!sliced_) return lists_.WriteSorted(write);
  std::string block;
  for (size_t low = 0; low < kBuckets;) {
    // As many buckets as fit, at least one.
    size_t high = low, pairs = 0;
    // With a limit of 5 and buckets of 3, 1 and 4 pairs, the first slice takes 3 + 1 and the next
    // starts at the 4. A bucket above the limit gets a slice of its own, as one bucket cannot be
    // split.
    while (high < kBuckets && (high == low || pairs + bucketPairs_[high] <= maxPairs_)) {
      pairs += bucketPairs_[high++];
    }
    if (pairs > 0) {
      Lists lists;
      for (int64_t id = 1; id <= lastBlock_; ++id) {
        // Lists of earlier slices have already gone to `write` when a read fails here.
        if (!read(id, &block)) return unreadable;
        BlockGrams(block);
        for (Gram gram : scratch_) {
          size_t bucket = BucketOf(gram);
          if (bucket >= low && bucket < high) lists.Add(gram, id);
        }
      }
      int rc = lists.WriteSorted(write);
      if (rc != 0) return rc;
    }
    low = high;
  }
  return 0;
}

}  // namespace dtss
