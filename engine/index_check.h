// The check of one index (an index job record with checkOnly set): reads
// all of it without changing it and names every problem found. Runs on the
// caller's thread.
#ifndef ENGINE_INDEX_CHECK_H_
#define ENGINE_INDEX_CHECK_H_

#include <string>
#include <vector>

#include "interfaces/engine_records.h"
#include "messages.h"

namespace dtss {

// Checks the index of `folder`: SQLite's integrity check of index.ix and of
// each part (which also reads every page, so every page checksum is
// tested), the full-text data's own check in each part, every listed file
// against its stored word stream and its words in its part, and the word
// list. *problems receives one line per problem. Returns 0 when none was
// found, else 3; 2 when the folder holds no index, 8 when it is of another
// version, 1 when a writer holds it, 6 when memory runs out.
JobError CheckIndex(const std::string& folder, std::vector<std::string>* problems);

// The check job: CheckIndex on the record's folder, the problems written to
// its report file.
JobError RunIndexCheck(const idxengine::IndexJobRecord& record, Reporter* reporter);

}  // namespace dtss

#endif  // ENGINE_INDEX_CHECK_H_
