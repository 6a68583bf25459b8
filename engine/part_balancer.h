// Orders the files that a create lists so that its parts (ShardLayout: a
// listed file's id picks its part) take about as many bytes each: the parts
// store words side by side, and the one given the most keeps the others
// and the job waiting. Only the order of files that the walk found next to
// one another changes, never which files are listed. Not thread-safe.
#ifndef ENGINE_PART_BALANCER_H_
#define ENGINE_PART_BALANCER_H_

#include <cstdint>
#include <vector>

#include "file_walker.h"

namespace dtss {

class PartBalancer {
 public:
  // For `parts` parts (1 or less: nothing to balance).
  explicit PartBalancer(int parts);

  // Reorders `files`, to be listed in that order with ids from `nextId`
  // on, within each run of `parts` files: the largest goes to the part
  // that has taken the fewest bytes so far. Counts their bytes to their
  // parts.
  void Order(int64_t nextId, std::vector<WalkedFile>* files);

 private:
  std::vector<uint64_t> bytes_;  // taken by each part
};

}  // namespace dtss

#endif  // ENGINE_PART_BALANCER_H_
