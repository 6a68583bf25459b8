// The paths an index job passed over, as the engine names them in its
// notices, and the warnings idx writes about them when the job ends: each
// unreachable location, and up to a few of the files that could not be read
// or were over a limit, with where the whole list is. Not thread-safe.
#ifndef IDX_JOB_NOTICES_H_
#define IDX_JOB_NOTICES_H_

#include <string>
#include <vector>

#include "idxlib/cindex_callbacks.h"

namespace idx {

class JobNotices {
 public:
  // Keeps `status` when it is a notice; true then (it is no progress).
  bool Take(const _CINDEX_IPROGRESS_CBDATA& status);
  bool empty() const { return unreachable_.empty() && unreadable_.empty() && over_limit_.empty(); }
  bool unreachable() const { return !unreachable_.empty(); }
  // The files and folders that could not be read, in the engine's order.
  const std::vector<std::string>& unreadable_paths() const { return unreadable_; }
  // Where the engine lists every path the job passed over: a file in the
  // index's `folder`, or empty when the job passed over nothing.
  std::string ListFile(const std::string& folder) const;
  // Writes the warnings for the job on index `name`, whose folder (where
  // the engine lists every path passed over) is `folder`.
  void Warn(const std::string& name, const std::string& folder) const;

 private:
  std::vector<std::string> unreachable_;
  std::vector<std::string> unreadable_;
  std::vector<std::string> over_limit_;
};

}  // namespace idx

#endif  // IDX_JOB_NOTICES_H_
