#include "search_job.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <atomic>
#include <chrono>
#include <thread>
#include <cstring>
#include <memory>
#include <vector>

#include "debug_log.h"
#include "file_system.h"
#include "file_preparer.h"
#include "file_text.h"
#include "file_walker.h"
#include "index_store.h"
#include "listing_line.h"
#include "query_eval.h"
#include "request_parser.h"
#include "small_page_cache.h"
#include "store_cache.h"
#include "text_extraction.h"

namespace dtss {
namespace {

using idxengine::SearchJobRecord;

std::string FieldText(const char* field, size_t width) {
  return std::string(field, strnlen(field, width));
}

// The folders of an index folder list; at most 64 KiB are read.
std::vector<std::string> ReadFolderList(const char* list) {
  std::vector<std::string> folders;
  if (list == nullptr) return folders;
  constexpr size_t kMax = 64 << 10;
  size_t used = 0;
  while (used < kMax) {
    size_t length = strnlen(list + used, kMax - used);
    if (length == 0) break;
    folders.push_back(TrimSeparators(std::string(list + used, length)));
    used += length + 1;
  }
  return folders;
}

struct Restriction {
  bool active = false;
  NameFilter names;
  bool byLocation = false;
  std::vector<Location> locations;

  bool Allows(const std::string& path) const {
    if (!active) return true;
    std::string folder, name;
    SplitPath(path, &folder, &name);
    if (!names.Selects(name)) return false;
    if (!byLocation) return true;
    for (const Location& l : locations) {
      if (InLocation(path, l)) return true;
    }
    return false;
  }
};

// True when a plain text file surely holds no match: it lacks a run of
// ASCII letters that every match must hold.
bool CannotMatch(const std::string& bytes, const std::string& name,
                 const std::string& literal) {
  if (literal.empty() || !IsPlainText(bytes, name)) return false;
  // A document's text is not its bytes (a PDF's streams may be encrypted).
  if (DetectDocumentFormat(bytes, name) != DocumentFormat::kNone) return false;
  if (bytes.find("\xE2\x84\xAA") != std::string::npos) return false;  // Kelvin sign
  return !ContainsNoCase(bytes, literal);
}

class SearchJob {
 public:
  SearchJob(SearchJobRecord* record, const EngineOptions& options,
            Reporter* reporter)
      : record_(record), options_(options), reporter_(reporter) {}

  JobError Run();

 private:
  JobError SearchIndex(const std::string& folder, const QueryNode& query);
  JobError SearchFiles(const QueryNode& query);
  // Adds the found files of `docs` (sorted by id) that the restriction
  // allows, with their paths from the file table; a file whose row is gone
  // (removed since its words were read) is passed over. An SQLite result
  // code: SQLITE_OK, or the error that stopped the reading.
  int ReadFoundPaths(IndexStore* store, const DocHits& docs);
  using FoundFile = std::pair<std::string, int64_t>;
  void Found(std::string path, int64_t hits);
  // Each found file once, with its most hits (one file may come from two
  // indexes or locations), ranked by hits, most first, ties by path.
  std::vector<const FoundFile*> Ranked();
  JobError Write(const std::vector<const FoundFile*>& ranked);

  SearchJobRecord* record_;
  EngineOptions options_;
  Reporter* reporter_;
  Restriction restriction_;
  std::vector<FoundFile> found_;
  // The indexes or locations that added to found_: one adds each file once.
  int sources_ = 0;
};

void SearchJob::Found(std::string path, int64_t hits) {
  found_.emplace_back(std::move(path), hits);
}

std::vector<const SearchJob::FoundFile*> SearchJob::Ranked() {
  if (sources_ > 1) {
    std::sort(found_.begin(), found_.end(), [](const FoundFile& a, const FoundFile& b) {
      return a.first != b.first ? a.first < b.first : a.second > b.second;
    });
    found_.erase(std::unique(found_.begin(), found_.end(),
                             [](const FoundFile& a, const FoundFile& b) { return a.first == b.first; }),
                 found_.end());
  }
  // The hits sit beside each file's place, so that most comparisons read
  // no file's entry; only ties compare paths.
  struct Entry {
    int64_t hits;
    const FoundFile* file;
  };
  std::vector<Entry> entries;
  entries.reserve(found_.size());
  for (const FoundFile& f : found_) entries.push_back(Entry{f.second, &f});
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    return a.hits != b.hits ? a.hits > b.hits : a.file->first < b.file->first;
  });
  std::vector<const FoundFile*> ranked;
  ranked.reserve(entries.size());
  for (const Entry& e : entries) ranked.push_back(e.file);
  return ranked;
}

int SearchJob::ReadFoundPaths(IndexStore* store, const DocHits& docs) {
  // The file table's pages are each read once.
  SmallPageCache cache(store, 1024);
  // Found files lie close together in the file table (a folder's files
  // were stored one after another): the row of a file a few rows on is
  // reached by stepping the cursor, which costs a fraction of a new search
  // of the table from its root.
  constexpr int64_t kMaxStep = 16;
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(store->db(), "SELECT id, path FROM files WHERE id>=?1", -1,
                              &stmt, nullptr);
  if (rc != SQLITE_OK) return rc;
  found_.reserve(found_.size() + docs.size());
  // rc is the last step's: on SQLITE_ROW `at` is the id of the row under
  // the cursor; on SQLITE_DONE the table holds no row from `at` on.
  rc = SQLITE_DONE;
  int64_t at = INT64_MAX;
  auto step = [&](int64_t sought) {
    rc = sqlite3_step(stmt);
    at = rc == SQLITE_ROW ? sqlite3_column_int64(stmt, 0) : sought;
  };
  for (const auto& doc : docs) {
    if (rc == SQLITE_DONE && doc.first >= at) continue;  // no row this far on
    if (rc != SQLITE_ROW || doc.first < at || doc.first - at > kMaxStep) {
      sqlite3_reset(stmt);
      sqlite3_bind_int64(stmt, 1, doc.first);
      step(doc.first);
    }
    while (rc == SQLITE_ROW && at < doc.first) step(doc.first);
    if (rc == SQLITE_DONE) continue;
    if (rc != SQLITE_ROW) break;
    if (at != doc.first) continue;  // its row is gone
    const char* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1));
    if (text == nullptr) continue;
    std::string path(text, static_cast<size_t>(sqlite3_column_bytes(stmt, 1)));
    if (restriction_.Allows(path)) Found(std::move(path), doc.second);
  }
  sqlite3_finalize(stmt);
  return rc == SQLITE_ROW || rc == SQLITE_DONE ? SQLITE_OK : rc;
}

JobError SearchJob::SearchIndex(const std::string& folder,
                                const QueryNode& query) {
  reporter_->Send(idxengine::kStatusSearchingIndex, 0, folder.c_str(), nullptr);
  if (reporter_->stopped()) return JobError();
  // The store is this thread's alone from here until it is given back:
  // nothing below hands it or its connection to another thread.
  std::unique_ptr<IndexStore> store = StoreCache::Take(folder);
  if (!store) {
    JobError error = IndexStore::Open(folder, false, &store);
    if (error.number != 0) return error;
  }
  IndexTermSource source(store.get(), folder);
  DocHits docs;
  std::string why;
  bool badRequest = false;
  // One read transaction: the index seen as one state throughout.
  store->Exec("BEGIN");
  if (!Evaluate(query, &source, &docs, &why, &badRequest)) {
    store->Exec("ROLLBACK");
    if (badRequest) return JobError{7, "bad request: " + why};
    return JobError{3, "cannot search " + folder + ": " + why};
  }
  ++sources_;
  int rc = ReadFoundPaths(store.get(), docs);
  store->Exec("ROLLBACK");
  if (rc != SQLITE_OK) {
    return JobError{ErrorNumberFor(rc), "cannot search " + folder + ": " + store->LastError()};
  }
  StoreCache::Give(folder, std::move(store));
  return JobError();
}

// A search without an index reads each file under the locations as an index
// job with the engine's options would (binary files by their text runs),
// with the settings of a default index (case-insensitive, accent-sensitive).
// The files of a location are read and searched on several threads; this
// thread keeps answering the host meanwhile.
JobError SearchJob::SearchFiles(const QueryNode& query) {
  Reporter* reporter = reporter_;
  for (const Location& location : restriction_.locations) {
    reporter_->Send(idxengine::kStatusSearchingIndex, 0, location.folder.c_str(),
                    nullptr);
    if (reporter_->stopped()) return JobError();
    ++sources_;
    std::vector<WalkedFile> files;
    FileWalker walker(restriction_.names, std::string(),
                      [reporter] { return reporter->ContinueIfDue(); });
    walker.SetLocations(restriction_.locations);  // links judged as an index job does
    walker.Walk(location, &files);
    if (reporter_->stopped()) return JobError();

    std::vector<int64_t> hits(files.size(), -1);  // -1: not found
    std::atomic<size_t> next{0};
    std::atomic<size_t> finished{0};
    std::atomic<bool> stop{false};
    uint32_t minTextRun = options_.minTextRun;
    size_t maxBytes = options_.maxFileBytes;
    std::string literal = RequiredLiteral(query);
    auto work = [&] {
      FoldSettings fold;
      ExtractorWorker worker(DefaultWorkerLimits(maxBytes));  // started on first use
      for (size_t i; (i = next++) < files.size() && !stop;) {
        std::string bytes;
        bool truncated = false;
        std::string folder, name;
        SplitPath(files[i].path, &folder, &name);
        if (ReadFileHead(files[i].path, maxBytes, &bytes, &truncated) &&
            !CannotMatch(bytes, name, literal)) {
          ExtractOptions extract;
          extract.minTextRun = minTextRun;
          extract.maxBytes = maxBytes;
          extract.keepGoing = [&stop] { return !stop.load(); };
          std::string why;
          Extracted text = ExtractFileText(bytes, name, extract, &worker, &why);
          if (text.ok && !text.skipped) {
            TextTermSource source(text.text, fold);
            DocHits docs;
            std::string why;
            bool badRequest = false;
            if (Evaluate(query, &source, &docs, &why, &badRequest) && !docs.empty()) {
              hits[i] = docs[0].second;
            }
          }
        }
        ++finished;
      }
    };
    // A search is short and waits on nothing else: every core reads.
    unsigned count = std::thread::hardware_concurrency();
    if (count < 1) count = 1;
    if (count > 32) count = 32;
    if (count > files.size()) count = static_cast<unsigned>(files.size());
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < count; ++t) threads.emplace_back(work);
    while (finished.load() < files.size() && !stop) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      if (!reporter_->ContinueIfDue()) stop = true;
    }
    stop = stop || reporter_->stopped();
    for (std::thread& t : threads) t.join();
    if (reporter_->stopped()) return JobError();
    for (size_t i = 0; i < files.size(); ++i) {
      if (hits[i] >= 0) Found(files[i].path, hits[i]);
    }
  }
  return JobError();
}

JobError SearchJob::Write(const std::vector<const FoundFile*>& ranked) {
  std::string listing, results;
  size_t bytes = 0;
  for (const FoundFile* r : ranked) bytes += r->first.size() + 16;
  listing.reserve(bytes);
  results.reserve(bytes + 8 * ranked.size());
  int64_t best = ranked.empty() ? 1 : std::max<int64_t>(ranked[0]->second, 1);
  for (const FoundFile* r : ranked) {
    AppendListingLine(r->first, r->second, &listing);
    results.append(r->first).push_back('\t');
    AppendDecimal(r->second, &results);
    results.push_back('\t');
    AppendDecimal(r->second * 100 / best, &results);
    results.push_back('\n');
  }
  std::string listingPath = FieldText(record_->listingFile, sizeof(record_->listingFile));
  std::string resultsPath = FieldText(record_->resultsFile, sizeof(record_->resultsFile));
  bool ok = true;
  if (record_->writeListing != 0 && !listingPath.empty()) {
    ok = WriteWholeFile(listingPath, listing) && ok;
  }
  if (record_->writeListing != 0 && !resultsPath.empty()) {
    ok = WriteWholeFile(resultsPath, results) && ok;
  }
  if (!ok) return JobError{5, "cannot write the listing file " + listingPath};
  return JobError();
}

JobError SearchJob::Run() {
  record_->foundCount = 0;
  record_->totalHits = 0;
  // A stale listing must never pass for this search's.
  std::string listingPath = FieldText(record_->listingFile, sizeof(record_->listingFile));
  if (record_->writeListing != 0 && !listingPath.empty()) {
    WriteWholeFile(listingPath, std::string());
  }
  std::string request = FieldText(record_->request, sizeof(record_->request));
  std::string why;
  std::unique_ptr<QueryNode> query = ParseRequest(request, &why);
  if (!query) return JobError{7, "bad request: " + why};

  if (record_->restrictResults != 0) {
    restriction_.active = true;
    std::string expression =
        FieldText(record_->filterExpression, sizeof(record_->filterExpression));
    if (!expression.empty() && !ParseFilterExpression(expression, &restriction_.names)) {
      return JobError{7, "bad filter: " + expression};
    }
    std::string listPath = FieldText(record_->selection.locationListFile,
                                     sizeof(record_->selection.locationListFile));
    if (!listPath.empty()) {
      restriction_.byLocation = true;
      if (!ReadLocationList(listPath, &restriction_.locations)) {
        return JobError{9, "location list cannot be read: " + listPath};
      }
    }
  }

  JobError error;
  if (record_->useIndexList != 0) {
    std::vector<std::string> folders = ReadFolderList(record_->indexFolderList);
    size_t searched = 0;
    JobError lastFailure;
    for (const std::string& folder : folders) {
      if (!reporter_->Continue()) return JobError();
      JobError e = SearchIndex(folder, *query);
      // A bad request fails everywhere; a damaged index would leave its
      // files out of the answer without a word.
      if (e.number == 7 || e.number == 3) return e;
      if (e.number != 0) {
        // One index that cannot be searched does not spoil the others.
        DebugLog("%s", FormatError(e.number, e.detail).c_str());
        lastFailure = e;
      } else {
        ++searched;
      }
    }
    if (searched == 0 && lastFailure.number != 0) return lastFailure;
  } else if (restriction_.byLocation) {
    error = SearchFiles(*query);
    if (error.number != 0) return error;
  } else {
    return JobError{9, "nothing to search: no index and no location"};
  }
  if (reporter_->stopped()) return JobError();

  // Every found file is listed: a path that the plain line cannot carry
  // is written escaped (ListingLine).
  std::vector<const FoundFile*> ranked = Ranked();
  int64_t total = 0;
  for (const FoundFile* r : ranked) total += r->second;
  record_->foundCount = static_cast<int32_t>(std::min<size_t>(ranked.size(), INT32_MAX));
  record_->totalHits = static_cast<int32_t>(std::min<int64_t>(total, INT32_MAX));
  error = Write(ranked);
  if (error.number != 0) return error;
  for (const FoundFile* r : ranked) {
    if (!reporter_->Continue()) break;
    reporter_->Send(idxengine::kStatusFileFound,
                    static_cast<int32_t>(std::min<int64_t>(r->second, INT32_MAX)),
                    r->first.c_str(), nullptr);
    if (reporter_->stopped()) break;
  }
  return JobError();
}

}  // namespace

bool ParseFilterExpression(const std::string& expression, NameFilter* filter) {
  const std::string head = "xfilter(";
  if (expression.compare(0, head.size(), head) != 0) return false;
  size_t pos = head.size();
  bool cut = expression.size() >= 255;
  for (;;) {
    while (pos < expression.size() && expression[pos] == ' ') ++pos;
    if (pos >= expression.size()) return cut;  // cut short: keep what is whole
    if (expression[pos] == ')') {
      return pos + 1 == expression.size();
    }
    bool exclude;
    if (expression.compare(pos, 4, "name") == 0) {
      exclude = false;
    } else if (expression.compare(pos, 4, "excl") == 0) {
      exclude = true;
    } else {
      return cut && expression.size() - pos < 5;
    }
    pos += 4;
    while (pos < expression.size() && expression[pos] == ' ') ++pos;
    if (pos >= expression.size()) return cut;
    if (expression[pos] != '"') return false;
    // The pattern runs to the quote that ends the entry: the next quote
    // followed by a blank, a closing parenthesis or the end.
    size_t close = pos + 1;
    for (;;) {
      close = expression.find('"', close);
      if (close == std::string::npos) return cut;
      if (close + 1 >= expression.size() || expression[close + 1] == ' ' ||
          expression[close + 1] == ')') {
        break;
      }
      ++close;
    }
    std::string pattern = expression.substr(pos + 1, close - pos - 1);
    (exclude ? filter->exclude : filter->include).push_back(pattern);
    pos = close + 1;
  }
}

JobError RunSearchJob(SearchJobRecord* record, const EngineOptions& options,
                      Reporter* reporter) {
  SearchJob job(record, options, reporter);
  return job.Run();
}

}  // namespace dtss
