/*
 * Checks SumHitsByFile against a plain std::map sum of the same entries. Both tests keep the input
 * and sum a copy in place, so the expected value comes from untouched hits. Between them the
 * inputs reach the bitmap path and the sorting path.
 */
#include "file_hit_sums.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using dtss::FileHits;

// The map's ascending keys give the id order that the result must have too.
FileHits SummedByMap(const FileHits& hits) {
  std::map<int64_t, int64_t> sums;
  for (const auto& h : hits) sums[h.first] += h.second;
  return FileHits(sums.begin(), sums.end());
}

TEST(FileHitSumsTest, EachFileOnceInIdOrderWithItsHitsAdded) {
  constexpr int64_t kMax = INT64_MAX;
  // Two entries at kMax and 1 span 2^63 - 1 ids, far over 512 per entry, so they are sorted; the
  // three next to kMax span only 2 and use the bitmap.
  const std::pair<const char*, FileHits> cases[] = {
      {"none", {}},
      {"one", {{7, 3}}},
      {"one file met by three words", {{5, 1}, {5, 2}, {5, 4}}},
      {"runs of words, dense ids", {{3, 1}, {4, 1}, {9, 2}, {1, 5}, {4, 3}, {9, 1}, {2, 1}}},
      {"ids about the ends of 64-bit words",
       {{128, 1}, {64, 1}, {63, 2}, {65, 1}, {1, 1}, {127, 1}, {64, 4}, {129, 1}}},
      {"ids far apart (sorted instead)", {{1, 1}, {int64_t{1} << 40, 2}, {1, 3}, {77, 1}}},
      {"the largest ids", {{kMax, 1}, {kMax - 1, 2}, {kMax, 5}}},
      {"the whole range of ids", {{kMax, 1}, {1, 2}, {kMax, 1}}},
  };
  for (const auto& [name, hits] : cases) {
    FileHits summed = hits;
    dtss::SumHitsByFile(&summed);
    EXPECT_EQ(summed, SummedByMap(hits)) << name;
  }
}

TEST(FileHitSumsTest, ManyWordsOverDenseAndSparseIdsAgreeWithAMap) {
  // The fixed seed makes a failure repeatable.
  std::mt19937_64 random(12);
  // (files, range of ids): bitmaps of one to many 64-bit words, and a range
  // too wide for a bitmap.
  const std::pair<int, int64_t> shapes[] = {{50, 60}, {2000, 5000}, {3000, 100000},
                                            {100, int64_t{1} << 50}};
  // 3000 entries over 100000 ids give at most 195 blocks of 512, so the bitmap is used.
  for (const auto& [entries, range] : shapes) {
    FileHits hits;
    for (int k = 0; k < entries; ++k) {
      hits.emplace_back(1000 + static_cast<int64_t>(random() % range), 1 + random() % 9);
    }
    FileHits summed = hits;
    dtss::SumHitsByFile(&summed);
    EXPECT_EQ(summed, SummedByMap(hits)) << entries << " in " << range;
  }
}

}  // namespace
