// Which found files changed after their index's last update, so that what
// the index holds of them may be out of date. An index keeps its last
// update to the minute, stamped when the update ended: a file is stale when
// it was modified after that minute. A file changed within the minute that
// ended the update is not told apart (it passes for current). Reads the
// file system only.
#ifndef IDX_STALE_RESULTS_H_
#define IDX_STALE_RESULTS_H_

#include <string>

#include "win32/types.h"

namespace idx {

// True when the file at `path` was modified after `last_update` (local
// time, kept to the minute) had ended. False for an index never updated
// and for a file whose time cannot be read.
bool ChangedSinceUpdate(const std::string& path, const SYSTEMTIME& last_update);

}  // namespace idx

#endif  // IDX_STALE_RESULTS_H_
