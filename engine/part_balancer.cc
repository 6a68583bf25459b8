/*
 * Evens out the bytes per part by permuting files within runs as long as the number of parts.
 * Since ids follow list order, a file's position in its run decides its part. The byte totals last
 * across calls, so later batches make up for earlier imbalance.
 */
#include "part_balancer.h"

#include <algorithm>
#include <numeric>
#include <utility>

namespace dtss {

PartBalancer::PartBalancer(int parts) : bytes_(parts > 1 ? static_cast<size_t>(parts) : 0, 0) {}

void PartBalancer::Order(int64_t nextId, std::vector<WalkedFile>* files) {
  const size_t parts = bytes_.size();
  if (parts < 2 || nextId < 1) return;
  std::vector<size_t> bySize(parts), byBytes(parts);
  std::vector<WalkedFile> run(parts);
  // A shorter run at the end keeps its order, and its bytes are not counted.
  for (size_t start = 0; start + parts <= files->size(); start += parts) {
    // Position i of the run gets id nextId + start + i, and so part
    // (nextId + start + i - 1) % parts.
    const size_t firstPart = static_cast<size_t>((nextId - 1 + static_cast<int64_t>(start)) %
                                                 static_cast<int64_t>(parts));
    std::iota(bySize.begin(), bySize.end(), 0);
    std::stable_sort(bySize.begin(), bySize.end(), [&](size_t a, size_t b) {
      return (*files)[start + a].size > (*files)[start + b].size;
    });
    std::iota(byBytes.begin(), byBytes.end(), 0);
    std::stable_sort(byBytes.begin(), byBytes.end(),
                     [this](size_t a, size_t b) { return bytes_[a] < bytes_[b]; });
    for (size_t k = 0; k < parts; ++k) {
      const size_t part = byBytes[k];
      // Inverts the id rule: with 3 parts and nextId 6, firstPart is 2, so part 0 is at position 1
      // (id 7). Adding parts first keeps the unsigned subtraction from wrapping.
      const size_t position = (part + parts - firstPart) % parts;
      run[position] = std::move((*files)[start + bySize[k]]);
      bytes_[part] += run[position].size;
    }
    for (size_t i = 0; i < parts; ++i) (*files)[start + i] = std::move(run[i]);
  }
}

}  // namespace dtss
