// One search job: the request evaluated over each listed index (results
// merged, each file once) or, without an index list, over the files under
// the location list read directly; restricted by the filter expression and
// the location list; ranked by hit count (most hits first, then by path);
// written to the listing and results files and reported file by file. Runs
// on the caller's thread.
#ifndef ENGINE_SEARCH_JOB_H_
#define ENGINE_SEARCH_JOB_H_

#include <string>

#include "dos_pattern.h"
#include "engine_state.h"
#include "interfaces/engine_records.h"
#include "messages.h"

namespace dtss {

// Parses xfilter(name "pattern" excl "pattern" ...). An expression cut off
// at the end of its field keeps its complete entries. False when it does
// not parse.
bool ParseFilterExpression(const std::string& expression, NameFilter* filter);

// Runs the job; fills the record's totals.
JobError RunSearchJob(idxengine::SearchJobRecord* record,
                      const EngineOptions& options, Reporter* reporter);

}  // namespace dtss

#endif  // ENGINE_SEARCH_JOB_H_
