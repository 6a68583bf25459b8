// The one line that ends every create, update and rebuild of idx: what the
// job did (files seen, new, changed, removed, unreadable, with the first
// unreadable ones named and where the whole list is), what the index holds
// and takes on disk, and how long it took; or the same as one JSON object
// for scripts. Not thread-safe.
#ifndef IDX_JOB_REPORT_H_
#define IDX_JOB_REPORT_H_

#include <functional>
#include <string>

#include "idxlib/cindex.h"
#include "index_session.h"
#include "messages.h"

namespace idx {

struct JobTarget {
  Job job;                  // kCreate, kUpdate or kRebuild
  std::string name;         // short name
  std::string description;
  std::string folder;       // the index's own folder
  bool json = false;        // the summary as JSON
};

// Runs `run` (one job on session->index()), ends it with EndJob and, when
// it succeeded (also with locations out of reach), writes its summary on
// stdout, the text line beginning with `head` ("updated index NAME").
// Returns the exit status of EndJob.
int RunReportedJob(IndexSession* session, const JobTarget& target, const std::string& head,
                   const std::function<CINDEXERR()>& run);

// The summary's text after its head (": 12 files seen, 3 new, ...") and its
// JSON object, for a job that took `milliseconds`.
std::string SummaryText(const _CINDEX_JOBTOTALS& totals, const JobNotices& notices,
                        const std::string& folder, uint64_t index_bytes, int64_t milliseconds);
std::string SummaryJson(const JobTarget& target, const _CINDEX_JOBTOTALS& totals,
                        const JobNotices& notices, uint64_t index_bytes, int64_t milliseconds);

}  // namespace idx

#endif  // IDX_JOB_REPORT_H_
