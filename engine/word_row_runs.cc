#include "word_row_runs.h"

#include <queue>

#include "file_system.h"
#include "word_files.h"

namespace dtss {

namespace {

// One batch being read in row order, with its current row.
struct RunCursor {
  sqlite3_stmt* stmt = nullptr;
  size_t batch = 0;
  std::string word;
  int64_t first = 0;
  std::string list;
};

// Steps the cursor to its next row: SQLITE_ROW with the row taken, or
// SQLITE_DONE, or the failure.
int StepCursor(RunCursor* cursor) {
  int rc = sqlite3_step(cursor->stmt);
  if (rc != SQLITE_ROW) return rc;
  const unsigned char* word = sqlite3_column_text(cursor->stmt, 0);
  cursor->word.assign(word != nullptr ? reinterpret_cast<const char*>(word) : "",
                      static_cast<size_t>(sqlite3_column_bytes(cursor->stmt, 0)));
  cursor->first = sqlite3_column_int64(cursor->stmt, 1);
  const void* list = sqlite3_column_blob(cursor->stmt, 2);
  cursor->list.assign(list != nullptr ? static_cast<const char*>(list) : "",
                      static_cast<size_t>(sqlite3_column_bytes(cursor->stmt, 2)));
  return SQLITE_ROW;
}

// Orders cursors for a queue whose top is the least (word, batch): rows of
// one word come batch by batch, as their first ids rise.
struct LaterRow {
  bool operator()(const RunCursor* a, const RunCursor* b) const {
    int order = a->word.compare(b->word);
    return order != 0 ? order > 0 : a->batch > b->batch;
  }
};

// Packs the files of one word after another into rows as SplitFileHits
// does, handing each row on as soon as it is full.
class RowPacker {
 public:
  explicit RowPacker(const WordRowRuns::Sink& sink) : sink_(sink) {}

  // Appends the files of a list beginning with file `first`.
  int Add(const std::string& word, int64_t first, const std::string& list) {
    int rc = SQLITE_OK;
    const bool sameWord = started_ && word == word_;
    if (!sameWord) {
      rc = Emit();
      word_ = word;
      started_ = true;
    }
    files_.clear();
    if (!DecodeFileHits(list.data(), list.size(), first, &files_)) return SQLITE_CORRUPT;
    if (sameWord && files_.front().first <= previous_) return SQLITE_CORRUPT;
    for (const auto& file : files_) {
      if (rc != SQLITE_OK) break;
      if (!row_.empty() && row_.size() >= kWordFilesRowBytes) rc = Emit();
      if (row_.empty()) rowFirst_ = previous_ = file.first;
      AppendFileHits(previous_, file.first, file.second, &row_);
      previous_ = file.first;
    }
    return rc;
  }

  // Hands on the row begun (if any).
  int Emit() {
    if (row_.empty()) return SQLITE_OK;
    int rc = sink_(word_, rowFirst_, row_);
    row_.clear();
    return rc;
  }

 private:
  const WordRowRuns::Sink& sink_;
  bool started_ = false;
  std::string word_;
  std::string row_;
  int64_t rowFirst_ = 0;
  int64_t previous_ = 0;
  FileHits files_;
};

}  // namespace

WordRowRuns::WordRowRuns(std::string path) : path_(std::move(path)) {}

WordRowRuns::~WordRowRuns() { Drop(); }

void WordRowRuns::Drop() {
  sqlite3_finalize(insert_);
  insert_ = nullptr;
  if (db_ == nullptr) return;
  sqlite3_close_v2(db_);
  db_ = nullptr;
  for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
    RemoveFileIfPresent(path_ + suffix);
  }
  batches_.clear();
  open_ = false;
}

int WordRowRuns::Open() {
  RemoveFileIfPresent(path_);
  int rc = sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                           nullptr);
  // Scratch: a failed create throws it away, so it needs no journal.
  if (rc == SQLITE_OK) {
    rc = sqlite3_exec(db_,
                      "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;"
                      " PRAGMA locking_mode=EXCLUSIVE; PRAGMA cache_size=-4096;"
                      "CREATE TABLE rows(n INTEGER PRIMARY KEY, word TEXT NOT NULL,"
                      " first INTEGER NOT NULL, list BLOB NOT NULL);"
                      "BEGIN",
                      nullptr, nullptr, nullptr);
  }
  if (rc == SQLITE_OK) {
    rc = sqlite3_prepare_v2(db_, "INSERT INTO rows VALUES(?1, ?2, ?3, ?4)", -1, &insert_,
                            nullptr);
  }
  return rc;
}

int WordRowRuns::Add(std::string_view word, int64_t first, const std::string& list) {
  if (db_ == nullptr) {
    int rc = Open();
    if (rc != SQLITE_OK) return rc;
  }
  if (!open_) {
    open_ = true;
    batchStart_ = next_;
  }
  sqlite3_bind_int64(insert_, 1, next_);
  sqlite3_bind_text(insert_, 2, word.data(), static_cast<int>(word.size()), SQLITE_STATIC);
  sqlite3_bind_int64(insert_, 3, first);
  sqlite3_bind_blob(insert_, 4, list.data(), static_cast<int>(list.size()), SQLITE_STATIC);
  int rc = sqlite3_step(insert_);
  sqlite3_reset(insert_);
  if (rc != SQLITE_DONE) return rc;
  ++next_;
  return SQLITE_OK;
}

void WordRowRuns::EndBatch() {
  if (!open_) return;
  open_ = false;
  batches_.emplace_back(batchStart_, next_ - 1);
}

int WordRowRuns::Merge(const Sink& sink) {
  EndBatch();
  std::vector<RunCursor> cursors(batches_.size());
  std::priority_queue<RunCursor*, std::vector<RunCursor*>, LaterRow> next;
  int rc = SQLITE_OK;
  for (size_t b = 0; b < batches_.size() && rc == SQLITE_OK; ++b) {
    RunCursor& cursor = cursors[b];
    cursor.batch = b;
    rc = sqlite3_prepare_v2(db_, "SELECT word, first, list FROM rows WHERE n BETWEEN ?1 AND ?2"
                                 " ORDER BY n",
                            -1, &cursor.stmt, nullptr);
    if (rc != SQLITE_OK) break;
    sqlite3_bind_int64(cursor.stmt, 1, batches_[b].first);
    sqlite3_bind_int64(cursor.stmt, 2, batches_[b].second);
    rc = StepCursor(&cursor);
    if (rc == SQLITE_ROW) next.push(&cursor);
    rc = rc == SQLITE_ROW || rc == SQLITE_DONE ? SQLITE_OK : rc;
  }
  RowPacker rows(sink);
  while (rc == SQLITE_OK && !next.empty()) {
    RunCursor* cursor = next.top();
    next.pop();
    rc = rows.Add(cursor->word, cursor->first, cursor->list);
    if (rc != SQLITE_OK) break;
    rc = StepCursor(cursor);
    if (rc == SQLITE_ROW) next.push(cursor);
    rc = rc == SQLITE_ROW || rc == SQLITE_DONE ? SQLITE_OK : rc;
  }
  if (rc == SQLITE_OK) rc = rows.Emit();
  for (RunCursor& cursor : cursors) sqlite3_finalize(cursor.stmt);
  Drop();
  return rc;
}

}  // namespace dtss
