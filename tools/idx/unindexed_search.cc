/*
 * Asks the library whether any index covers a folder, and runs a search that reads the files
 * themselves, returning them ranked and with their hits totalled.
 */
#include "unindexed_search.h"

#include <algorithm>
#include <vector>

#include "baseutil/cfilestr.h"

namespace idx {

bool NoIndexCovers(const CINDEX& index, const std::string& folder) {
  CFILESTR names, folders;
  if (!names.AppendFileSpec("*", 0) ||
      !folders.AppendSingleFileSpec(folder.c_str(), kFileSpecSubfolders)) {
    // When the lists cannot be built, the answer is the cautious one: not known to be uncovered.
    return false;
  }
  // Only the result code matters; the name written here is not read.
  char answer[16];
  return index.FindIndexByFileInfo(names, folders, answer, sizeof(answer)) == CINDEXERR_NO_INDEX;
}

SearchOutcome SearchWithoutIndex(IndexSession* session, const SearchQuery& query) {
  SearchOutcome outcome;
  CINDEXERR result = session->index().TextSearch(query.request.c_str(), query.match_mode, nullptr,
                                                 query.type_set, query.location_set, nullptr,
                                                 nullptr, nullptr);
  // Taken before the result is checked; if the search failed, these files are dropped and the
  // outcome carries only the failure.
  std::vector<FoundFile> found = session->TakeFound();
  if (result < CINDEXERR_OK) {
    outcome.failure = result;
    return outcome;
  }
  // The engine reports them most hits first; ties are put in path order as
  // the indexed search puts them.
  std::stable_sort(found.begin(), found.end(), [](const FoundFile& a, const FoundFile& b) {
    // Files with 5, 2 and 5 hits come out as both fives by path, then the 2.
    return a.hits != b.hits ? a.hits > b.hits : a.path < b.path;
  });
  outcome.files = std::move(found);
  for (const FoundFile& file : outcome.files) outcome.hits += file.hits;
  return outcome;
}

}  // namespace idx
