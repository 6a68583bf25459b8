// idx's search without an index: the library reads the files under the
// given folders as an index job would and searches them (TextSearch with a
// restriction and no index names). Runs on the calling thread, through the
// session's handle and callbacks.
#ifndef IDX_UNINDEXED_SEARCH_H_
#define IDX_UNINDEXED_SEARCH_H_

#include <string>

#include "index_by_index_search.h"
#include "index_session.h"

namespace idx {

// True when no index covers the folder `folder` or anything below it: a
// search there would find nothing in any index.
bool NoIndexCovers(const CINDEX& index, const std::string& folder);

// Searches the files under `query.location_set` (required, with
// `query.type_set`) for `query.request` without an index. The files are
// ranked as an indexed search ranks them; `failure` is the search's result
// when it did not succeed.
SearchOutcome SearchWithoutIndex(IndexSession* session, const SearchQuery& query);

}  // namespace idx

#endif  // IDX_UNINDEXED_SEARCH_H_
