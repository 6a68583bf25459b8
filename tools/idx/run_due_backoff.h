// The back-off of `idx run-due` for a job that keeps failing: per index, the
// failures in a row and the minute of the last one. After a failure the
// index waits before it is tried again: 10 minutes after the first, twice
// as long after each further one in a row, at most a day. A job that
// succeeds clears it, and so does a job done since the last failure (an
// update or rebuild by hand, as its time stamps show); an index in use is
// no failure and changes nothing.
// Kept as text, a line "NAME<TAB>FAILURES<TAB>MINUTE" per index; lines that
// do not read so are ignored (that index starts afresh). Used only under
// the run-due lock. Not thread-safe.
#ifndef IDX_RUN_DUE_BACKOFF_H_
#define IDX_RUN_DUE_BACKOFF_H_

#include <map>
#include <set>
#include <string>

#include "schedule.h"

namespace idx {

// Minutes that an index waits after `failures` (1 or more) failures in a row.
LocalMinute RetryDelayMinutes(int failures);

class RunDueBackoff {
 public:
  // Reads the state from `text` (as Text() writes it), replacing what was held.
  void Parse(const std::string& text);
  std::string Text() const;

  // Reads the file at `path`; a missing or unreadable file is no failure.
  void Load(const std::string& path);
  // Writes the file at `path` (removes it when nothing is held); false when
  // it cannot be written.
  bool Save(const std::string& path) const;

  // True when index `name` is to wait at `now`; *until is the first minute
  // it may be tried again and *failures its failures in a row. `last_job`
  // is the minute of the index's last update or rebuild (0: none).
  bool Waiting(const std::string& name, LocalMinute now, LocalMinute last_job,
               LocalMinute* until, int* failures) const;
  void Failed(const std::string& name, LocalMinute now);
  void Succeeded(const std::string& name);
  // Forgets every index not in `names` (deleted since).
  void KeepOnly(const std::set<std::string>& names);

 private:
  struct Entry {
    int failures = 0;
    LocalMinute last = 0;
  };
  std::map<std::string, Entry> entries_;
};

}  // namespace idx

#endif  // IDX_RUN_DUE_BACKOFF_H_
