#include "part_balancer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using dtss::PartBalancer;
using dtss::WalkedFile;

std::vector<WalkedFile> Files(const std::vector<uint64_t>& sizes) {
  std::vector<WalkedFile> files;
  for (size_t i = 0; i < sizes.size(); ++i) {
    files.push_back(WalkedFile{"f" + std::to_string(i), sizes[i], 0});
  }
  return files;
}

// The bytes each part gets when `files` are listed from id `nextId` on
// (ids 1, 1 + parts, ... in part 1).
std::vector<uint64_t> PartBytes(const std::vector<WalkedFile>& files, int64_t nextId,
                                size_t parts) {
  std::vector<uint64_t> bytes(parts, 0);
  for (size_t i = 0; i < files.size(); ++i) {
    bytes[static_cast<size_t>((nextId - 1 + static_cast<int64_t>(i)) % static_cast<int64_t>(parts))] +=
        files[i].size;
  }
  return bytes;
}

// Large files found at every other place would all go to one part: the
// balancer spreads them, in batch after batch, over two or three parts and
// from any first id, listing the same files, each moved only within its
// run of `parts` files.
TEST(PartBalancerTest, SpreadsTheBytesOverThePartsAndListsTheSameFiles) {
  for (size_t parts : {2u, 3u}) {
    for (int64_t firstId : {1, 2, 6}) {
      SCOPED_TRACE("parts " + std::to_string(parts) + ", first id " + std::to_string(firstId));
      PartBalancer balancer(static_cast<int>(parts));
      std::vector<uint64_t> total(parts, 0);
      int64_t nextId = firstId;
      for (int batch = 0; batch < 3; ++batch) {
        std::vector<uint64_t> sizes;
        for (int i = 0; i < 61; ++i) sizes.push_back(i % parts == 0 ? 100000 : 10);
        std::vector<WalkedFile> files = Files(sizes), ordered = files;
        balancer.Order(nextId, &ordered);
        ASSERT_EQ(ordered.size(), files.size());
        for (size_t i = 0; i < files.size(); ++i) {
          size_t run = i / parts * parts;
          auto end = files.begin() + static_cast<long>(std::min(run + parts, files.size()));
          auto found = std::find_if(files.begin() + static_cast<long>(run), end,
                                    [&](const WalkedFile& f) { return f.path == ordered[i].path; });
          ASSERT_NE(found, end) << ordered[i].path << " left its run";
        }
        std::vector<uint64_t> bytes = PartBytes(ordered, nextId, parts);
        for (size_t k = 0; k < parts; ++k) total[k] += bytes[k];
        nextId += static_cast<int64_t>(files.size());
      }
      auto [low, high] = std::minmax_element(total.begin(), total.end());
      EXPECT_LE(*high - *low, 2 * 100000u) << "parts hold " << *low << " to " << *high;
    }
  }
}

TEST(PartBalancerTest, OnePartKeepsTheWalkedOrder) {
  std::vector<WalkedFile> files = Files({5, 500, 50000, 5});
  PartBalancer balancer(1);
  balancer.Order(1, &files);
  for (size_t i = 0; i < files.size(); ++i) EXPECT_EQ(files[i].path, "f" + std::to_string(i));
}

}  // namespace
