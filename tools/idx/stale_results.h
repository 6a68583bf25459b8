// Which found files changed after their index's last update, so that what
// the index holds of them may be out of date. An index keeps its last
// update to the minute, stamped when the update ended: a file is stale when
// it was modified after that minute. A file changed within the minute that
// ended the update is not told apart (it passes for current). Reads the
// file system only.
#ifndef IDX_STALE_RESULTS_H_
#define IDX_STALE_RESULTS_H_

#include <cstdint>
#include <string>

#include "win32/types.h"

namespace idx {

// The first second, as file times count, after the minute of
// `last_update` (local time) had ended. False for an index never updated
// and for a time that cannot be converted. Worked out once per index, not
// per file: the conversion costs more than the file's own time.
bool UpdateEnded(const SYSTEMTIME& last_update, int64_t* ended);

// True when the file at `path` was modified at or after `ended` (from
// UpdateEnded). False for a file whose time cannot be read.
bool ChangedSince(const std::string& path, int64_t ended);

// A file time (100 ns steps since 1601, UTC; not negative) in seconds
// since 1970, as file times count for UpdateEnded and ChangedSince.
int64_t SecondsFromFileTime(int64_t ticks);

}  // namespace idx

#endif  // IDX_STALE_RESULTS_H_
