// idx's search over several indexes: one library search per index, so that
// each index's own result is known. The files of the indexes searched are
// merged (each file once, with its most hits) and ranked as the engine ranks
// them; the indexes left out are kept with the reason, and the indexes whose
// found files are partly gone since their last update with the count.
// Runs on the calling thread, through the session's handle and callbacks.
#ifndef IDX_INDEX_BY_INDEX_SEARCH_H_
#define IDX_INDEX_BY_INDEX_SEARCH_H_

#include <string>
#include <vector>

#include "idxlib/cindexerr.h"
#include "index_session.h"

namespace idx {

struct SearchQuery {
  std::string request;
  long match_mode = 0;
  const char* type_set = nullptr;      // both or neither
  const char* location_set = nullptr;
};

// An index that the search left out: busy (CINDEXERR_INDEX_BUSY), damaged
// (CINDEXERR_ENGINE_3) or without index files (CINDEXERR_ENGINE_2).
struct SkippedIndex {
  std::string name;
  CINDEXERR result;
};

struct StaleIndex {
  std::string name;
  long files;  // found by the index, gone since its last update
};

struct SearchOutcome {
  std::vector<FoundFile> files;  // most hits first, ties by path
  long hits = 0;                 // the sum of the files' hits
  std::vector<SkippedIndex> skipped;
  std::vector<StaleIndex> stale;
  // Indexes deleted while the search ran: left out without a word.
  std::vector<std::string> deleted;
  // A result that ends the whole search (cancelled, a request that does
  // not parse, a failure that is no index's own), else CINDEXERR_OK.
  CINDEXERR failure = CINDEXERR_OK;
  std::string failed_index;
};

// Searches each index of `names` in turn for `query`; stops at the first
// result that ends the whole search.
SearchOutcome SearchIndexByIndex(IndexSession* session, const SearchQuery& query,
                                 const std::vector<std::string>& names);

// True when `result` of one index's search leaves that index out and lets
// the others be searched.
bool LeavesIndexOut(CINDEXERR result);

// Warns of each index left out and of each index due an update (files it
// found are gone). When every one of the `index_count` indexes was left
// out, writes each one's failure line instead and returns the status of the
// gravest reason (damaged or missing 7, busy 5); else 0.
int ReportSkippedAndStale(const SearchOutcome& outcome, size_t index_count);

// "busy", "damaged" or "missing": the reason of a skipped index, as JSON
// gives it.
const char* SkipReason(CINDEXERR result);

}  // namespace idx

#endif  // IDX_INDEX_BY_INDEX_SEARCH_H_
