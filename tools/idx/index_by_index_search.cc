#include "index_by_index_search.h"

#include <algorithm>
#include <map>

#include "definitions.h"
#include "messages.h"

namespace idx {
namespace {

// Most hits first, ties by path: the order of one index's reports.
bool RanksBefore(const FoundFile& a, const FoundFile& b) {
  return a.hits != b.hits ? a.hits > b.hits : a.path < b.path;
}

// Each file once, with its most hits (a file can lie in two indexes), most
// hits first and ties by path, as one engine search of several ranks them.
std::vector<FoundFile> Ranked(const std::map<std::string, FoundFile>& most_hits) {
  std::vector<FoundFile> files;
  files.reserve(most_hits.size());
  for (const auto& file : most_hits) files.push_back(file.second);
  std::stable_sort(files.begin(), files.end(),
                   [](const FoundFile& a, const FoundFile& b) { return a.hits > b.hits; });
  return files;
}

// True when the index `name` has no registry entry any more: deleted
// while the search ran, so that whatever its search met (a folder moved
// aside, files being removed) is no fault of the index.
bool DeletedMeanwhile(const std::string& name) {
  CIDXDEF definition;
  return !definition.Reg_ReadDefinition(name.c_str()) && UnreadableReason(name).empty();
}

}  // namespace

bool LeavesIndexOut(CINDEXERR result) {
  return result == CINDEXERR_INDEX_BUSY || result == CINDEXERR_ENGINE_3 ||
         result == CINDEXERR_ENGINE_2;
}

int ReportSkippedAndStale(const SearchOutcome& outcome, size_t index_count) {
  if (!outcome.skipped.empty() && outcome.skipped.size() == index_count) {
    int status = 0;
    for (const SkippedIndex& index : outcome.skipped) {
      status = std::max(status, ReportJobResult(Job::kSearch, index.result, index.name));
    }
    return status;
  }
  for (const SkippedIndex& index : outcome.skipped) {
    std::string why;
    if (index.result == CINDEXERR_INDEX_BUSY) {
      why = "another update or rebuild is using it; search again when that has finished";
    } else if (index.result == CINDEXERR_ENGINE_2) {
      why = "it has no index files (never built, or removed); run 'idx rebuild " + index.name +
            "'";
    } else {
      why = "it is damaged or of an unsupported version; run 'idx rebuild " + index.name + "'";
    }
    Warn("index " + index.name + " was left out: " + why);
  }
  for (const StaleIndex& index : outcome.stale) {
    Warn(std::to_string(index.files) + (index.files == 1 ? " file" : " files") +
         " found in index " + index.name + (index.files == 1 ? " is" : " are") +
         " gone since its last update (or cannot be reached) and left out; run 'idx update " +
         index.name + "'");
  }
  return 0;
}

const char* SkipReason(CINDEXERR result) {
  if (result == CINDEXERR_INDEX_BUSY) return "busy";
  return result == CINDEXERR_ENGINE_2 ? "missing" : "damaged";
}

SearchOutcome SearchIndexByIndex(IndexSession* session, const SearchQuery& query,
                                 const std::vector<std::string>& names) {
  SearchOutcome outcome;
  std::map<std::string, FoundFile> most_hits;
  // The reports of the only index searched, while they are each file once
  // in rank order as the engine sends them: then they are the answer as
  // they stand, with no merge by path.
  std::vector<FoundFile> only;
  bool only_in_order = false;
  for (const std::string& name : names) {
    CINDEXERR result = session->index().TextSearch(query.request.c_str(), query.match_mode,
                                                   name.c_str(), query.type_set,
                                                   query.location_set, nullptr, nullptr, nullptr);
    std::vector<FoundFile> found = session->TakeFound();
    if (result < CINDEXERR_OK && result != CINDEXERR_INDEX_BUSY && DeletedMeanwhile(name)) {
      outcome.deleted.push_back(name);
      continue;
    }
    if (LeavesIndexOut(result)) {
      outcome.skipped.push_back(SkippedIndex{name, result});
      continue;
    }
    if (result < CINDEXERR_OK) {
      outcome.failure = result;
      outcome.failed_index = name;
      break;
    }
    for (FoundFile& file : found) file.index = name;
    if (names.size() == 1 &&
        std::adjacent_find(found.begin(), found.end(), [](const FoundFile& a, const FoundFile& b) {
          return !RanksBefore(a, b);
        }) == found.end()) {
      only.swap(found);
      only_in_order = true;
    }
    for (FoundFile& file : found) {
      FoundFile& kept = most_hits.emplace(file.path, file).first->second;
      if (file.hits > kept.hits) kept = file;
    }
    long stale = session->index().GetStaleFileCount();
    if (stale > 0) outcome.stale.push_back(StaleIndex{name, stale});
  }
  outcome.files = only_in_order ? std::move(only) : Ranked(most_hits);
  for (const FoundFile& file : outcome.files) outcome.hits += file.hits;
  return outcome;
}

}  // namespace idx
