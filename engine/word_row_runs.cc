#include "word_row_runs.h"

#include <queue>

#include "base128.h"
#include "file_system.h"
#include "word_files.h"

namespace dtss {

namespace {

// A record of the set-aside data: the word's length, the word, its first
// file, the list's length and the list, numbers in base 128.
bool GetNumber(std::string_view data, size_t* at, uint64_t* value) {
  const auto* begin = reinterpret_cast<const unsigned char*>(data.data());
  const unsigned char* next = begin + *at;
  if (!ReadBase128(&next, begin + data.size(), value)) return false;
  *at = static_cast<size_t>(next - begin);
  return true;
}

bool GetText(std::string_view data, size_t* at, std::string_view* text) {
  uint64_t length = 0;
  if (!GetNumber(data, at, &length) || length > data.size() - *at) return false;
  *text = data.substr(*at, static_cast<size_t>(length));
  *at += static_cast<size_t>(length);
  return true;
}

// One batch being read chunk by chunk, with its current record (its word
// and list lie in the chunk in hand).
struct RunCursor {
  sqlite3_stmt* stmt = nullptr;
  size_t batch = 0;
  std::string chunk;
  size_t at = 0;
  std::string_view word;
  int64_t first = 0;
  std::string_view list;
};

// Steps the cursor to its next record: SQLITE_ROW with the record taken,
// SQLITE_DONE, or the failure (SQLITE_CORRUPT for a record cut short).
int StepCursor(RunCursor* cursor) {
  if (cursor->at >= cursor->chunk.size()) {
    int rc = sqlite3_step(cursor->stmt);
    if (rc != SQLITE_ROW) return rc;
    const void* data = sqlite3_column_blob(cursor->stmt, 0);
    cursor->chunk.assign(data != nullptr ? static_cast<const char*>(data) : "",
                         static_cast<size_t>(sqlite3_column_bytes(cursor->stmt, 0)));
    cursor->at = 0;
  }
  uint64_t first = 0;
  std::string_view chunk(cursor->chunk);
  if (!GetText(chunk, &cursor->at, &cursor->word) || !GetNumber(chunk, &cursor->at, &first) ||
      !GetText(chunk, &cursor->at, &cursor->list)) {
    return SQLITE_CORRUPT;
  }
  cursor->first = static_cast<int64_t>(first);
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
  int Add(std::string_view word, int64_t first, std::string_view list) {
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

WordRowRuns::WordRowRuns(std::string path, size_t chunkBytes)
    : path_(std::move(path)), chunkBytes_(chunkBytes) {}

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
  chunk_.clear();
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
                      "CREATE TABLE chunks(n INTEGER PRIMARY KEY, data BLOB NOT NULL);"
                      "BEGIN",
                      nullptr, nullptr, nullptr);
  }
  if (rc == SQLITE_OK) {
    rc = sqlite3_prepare_v2(db_, "INSERT INTO chunks VALUES(?1, ?2)", -1, &insert_, nullptr);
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
  AppendBase128(word.size(), &chunk_);
  chunk_.append(word.data(), word.size());
  AppendBase128(static_cast<uint64_t>(first), &chunk_);
  AppendBase128(list.size(), &chunk_);
  chunk_ += list;
  return chunk_.size() >= chunkBytes_ ? WriteChunk() : SQLITE_OK;
}

int WordRowRuns::WriteChunk() {
  if (chunk_.empty()) return SQLITE_OK;
  sqlite3_bind_int64(insert_, 1, next_);
  sqlite3_bind_blob(insert_, 2, chunk_.data(), static_cast<int>(chunk_.size()), SQLITE_STATIC);
  int rc = sqlite3_step(insert_);
  sqlite3_reset(insert_);
  chunk_.clear();
  if (rc != SQLITE_DONE) return rc;
  ++next_;
  return SQLITE_OK;
}

int WordRowRuns::EndBatch() {
  if (!open_) return SQLITE_OK;
  open_ = false;
  int rc = WriteChunk();
  if (rc == SQLITE_OK) batches_.emplace_back(batchStart_, next_ - 1);
  return rc;
}

int WordRowRuns::Merge(const Sink& sink) {
  int rc = EndBatch();
  std::vector<RunCursor> cursors(batches_.size());
  std::priority_queue<RunCursor*, std::vector<RunCursor*>, LaterRow> next;
  for (size_t b = 0; b < batches_.size() && rc == SQLITE_OK; ++b) {
    RunCursor& cursor = cursors[b];
    cursor.batch = b;
    rc = sqlite3_prepare_v2(db_, "SELECT data FROM chunks WHERE n BETWEEN ?1 AND ?2 ORDER BY n",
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
