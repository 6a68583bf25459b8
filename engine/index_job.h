// One index job: create an index or bring one up to date with the files
// that a file selection names. Works in one write transaction (a create
// builds into a scratch file that replaces the index only when complete), so
// a job that is stopped, fails or is killed leaves every file in its old or
// its new state. Runs on the caller's thread.
#ifndef ENGINE_INDEX_JOB_H_
#define ENGINE_INDEX_JOB_H_

#include "engine_state.h"
#include "interfaces/engine_records.h"
#include "messages.h"

namespace dtss {

// Runs the job to its end and returns its deciding error (number 0 for
// plain success, 4 when some files could not be read).
JobError RunIndexJob(const idxengine::IndexJobRecord& record,
                     const EngineOptions& options, Reporter* reporter);

}  // namespace dtss

#endif  // ENGINE_INDEX_JOB_H_
