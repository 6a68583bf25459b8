#include "word_gram_lists.h"

#include <algorithm>

namespace dtss {
namespace {

// Buckets follow the order of the grams: three-byte grams by their first two
// bytes, then four-byte grams by theirs.
constexpr size_t kBuckets = size_t{2} << 16;

size_t BucketOf(Gram gram) {
  if (gram < kLongGram) return static_cast<size_t>(gram >> 8) & 0xFFFF;
  return (size_t{1} << 16) + (static_cast<size_t>(gram >> 16) & 0xFFFF);
}

}  // namespace

GramListBuilder::GramListBuilder(bool longGrams, size_t maxPairs)
    : longGrams_(longGrams), maxPairs_(maxPairs), bucketPairs_(kBuckets, 0) {}

void GramListBuilder::Gather(int64_t id, const std::string& block, size_t low, size_t high,
                             Lists* lists) {
  scratch_.clear();
  for (size_t pos = 0; pos < block.size();) {
    size_t end = block.find('\n', pos);
    if (end == std::string::npos) end = block.size();
    AppendWordGrams(block.substr(pos, end - pos), longGrams_, &scratch_);
    pos = end + 1;
  }
  std::sort(scratch_.begin(), scratch_.end());
  scratch_.erase(std::unique(scratch_.begin(), scratch_.end()), scratch_.end());
  for (Gram gram : scratch_) {
    size_t bucket = BucketOf(gram);
    if (bucket < low || bucket >= high) continue;
    List& list = (*lists)[gram];
    AppendBlockNumber(list.last, id, &list.blocks);
    list.last = id;
  }
}

void GramListBuilder::Add(int64_t id, const std::string& block) {
  lastBlock_ = id;
  Gather(id, block, 0, sliced_ ? 0 : kBuckets, &lists_);
  for (Gram gram : scratch_) ++bucketPairs_[BucketOf(gram)];
  pairs_ += scratch_.size();
  if (!sliced_ && pairs_ > maxPairs_) {
    sliced_ = true;
    Lists().swap(lists_);  // its memory back now
  }
}

int GramListBuilder::WriteSorted(const Lists& lists, const WriteList& write) {
  std::vector<Gram> order;
  order.reserve(lists.size());
  for (const auto& entry : lists) order.push_back(entry.first);
  std::sort(order.begin(), order.end());
  for (Gram gram : order) {
    int rc = write(gram, lists.at(gram).blocks);
    if (rc != 0) return rc;
  }
  return 0;
}

int GramListBuilder::Write(const ReadBlock& read, const WriteList& write, int unreadable) {
  if (!sliced_) return WriteSorted(lists_, write);
  std::string block;
  for (size_t low = 0; low < kBuckets;) {
    // As many buckets as fit, at least one.
    size_t high = low, pairs = 0;
    while (high < kBuckets && (high == low || pairs + bucketPairs_[high] <= maxPairs_)) {
      pairs += bucketPairs_[high++];
    }
    if (pairs > 0) {
      Lists lists;
      for (int64_t id = 1; id <= lastBlock_; ++id) {
        if (!read(id, &block)) return unreadable;
        Gather(id, block, low, high, &lists);
      }
      int rc = WriteSorted(lists, write);
      if (rc != 0) return rc;
    }
    low = high;
  }
  return 0;
}

}  // namespace dtss
