#include "file_hit_sums.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace dtss {
namespace {

constexpr uint64_t kMaxRangePerEntry = 512;

void SumBySorting(FileHits* hits) {
  std::sort(hits->begin(), hits->end());
  size_t kept = 0;
  for (size_t i = 0; i < hits->size(); ++i) {
    if (kept > 0 && (*hits)[kept - 1].first == (*hits)[i].first) {
      (*hits)[kept - 1].second += (*hits)[i].second;
    } else {
      (*hits)[kept++] = (*hits)[i];
    }
  }
  hits->resize(kept);
}

int Ones(uint64_t bits) { return __builtin_popcountll(bits); }

// One bit per id of [low, low + span): a file's place among the files met
// is the number of bits set below its own, so the sums take one slot per
// file and come out in id order.
void SumByBitmap(int64_t low, uint64_t span, FileHits* hits) {
  const size_t words = static_cast<size_t>((span + 63) / 64);
  std::vector<uint64_t> met(words, 0);
  for (const auto& h : *hits) {
    const uint64_t at = static_cast<uint64_t>(h.first - low);
    met[at / 64] |= uint64_t{1} << (at % 64);
  }
  std::vector<uint32_t> metBefore(words);
  uint32_t files = 0;
  for (size_t w = 0; w < words; ++w) {
    metBefore[w] = files;
    files += static_cast<uint32_t>(Ones(met[w]));
  }
  FileHits sums(files, {0, 0});
  for (const auto& h : *hits) {
    const uint64_t at = static_cast<uint64_t>(h.first - low);
    const uint64_t below = met[at / 64] & ((uint64_t{1} << (at % 64)) - 1);
    sums[metBefore[at / 64] + static_cast<uint32_t>(Ones(below))].second += h.second;
  }
  size_t slot = 0;
  for (size_t w = 0; w < words; ++w) {
    for (uint64_t bits = met[w]; bits != 0; bits &= bits - 1) {
      sums[slot++].first = low + static_cast<int64_t>(w * 64 + __builtin_ctzll(bits));
    }
  }
  hits->swap(sums);
}

}  // namespace

void SumHitsByFile(FileHits* hits) {
  if (hits->empty()) return;
  int64_t low = hits->front().first, high = low;
  for (const auto& h : *hits) {
    low = std::min(low, h.first);
    high = std::max(high, h.first);
  }
  const uint64_t span = static_cast<uint64_t>(high) - static_cast<uint64_t>(low) + 1;
  const uint64_t entries = hits->size();
  // span is 0 only when the ids cover all 2^64 values (wrapped).
  if (span != 0 && span / kMaxRangePerEntry <= entries && entries < UINT32_MAX) {
    SumByBitmap(low, span, hits);
  } else {
    SumBySorting(hits);
  }
}

}  // namespace dtss
