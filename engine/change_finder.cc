#include "change_finder.h"

#include <algorithm>

namespace dtss {

namespace {

// Ids kept as bits up to this largest id (16 MiB of bits).
constexpr int64_t kMaxBitId = int64_t{1} << 27;

std::string ColumnText(sqlite3_stmt* stmt, int column) {
  const unsigned char* text = sqlite3_column_text(stmt, column);
  if (text == nullptr) return std::string();
  return std::string(reinterpret_cast<const char*>(text),
                     static_cast<size_t>(sqlite3_column_bytes(stmt, column)));
}

// The length of the folder part of a path with its separator ("/a/b.h"
// gives 3, for "/a/"); 0 when the path has none.
size_t FolderPrefixLength(const std::string& path) {
  size_t cut = path.rfind(kPathSeparator);
  return cut == std::string::npos ? 0 : cut + 1;
}

// The least string above every string that starts with `prefix`.
// REQUIRES: prefix ends in the separator, which is not the largest byte.
std::string PastPrefix(const std::string& prefix) {
  std::string end = prefix;
  end.back() = static_cast<char>(end.back() + 1);
  return end;
}

}  // namespace

void ChangeFinder::IdSet::Reserve(int64_t maxId) {
  if (maxId >= 0 && maxId <= kMaxBitId) bits_.assign(static_cast<size_t>(maxId) + 1, false);
}

bool ChangeFinder::IdSet::Insert(int64_t id) {
  bool added;
  if (id >= 0 && static_cast<uint64_t>(id) < bits_.size()) {
    added = !bits_[static_cast<size_t>(id)];
    bits_[static_cast<size_t>(id)] = true;
  } else {
    added = sparse_.insert(id).second;
  }
  if (added) ++size_;
  return added;
}

bool ChangeFinder::IdSet::Has(int64_t id) const {
  if (id >= 0 && static_cast<uint64_t>(id) < bits_.size()) return bits_[static_cast<size_t>(id)];
  return sparse_.count(id) != 0;
}

ChangeFinder::ChangeFinder(sqlite3* db, bool trustStamps,
                           std::function<bool(const std::string& path)> inScope)
    : db_(db), trustStamps_(trustStamps), inScope_(std::move(inScope)) {}

ChangeFinder::~ChangeFinder() {
  sqlite3_finalize(scan_);
  sqlite3_finalize(lookup_);
}

bool ChangeFinder::Failed(int rc) {
  if (error_ == SQLITE_OK) error_ = rc;
  haveRow_ = false;
  return false;
}

bool ChangeFinder::Prepare() {
  if (prepared_) return error_ == SQLITE_OK;
  prepared_ = true;
  int rc = sqlite3_prepare_v2(db_,
                              "SELECT id, path, size, mtime FROM files"
                              " WHERE path >= ?1 AND path < ?2 ORDER BY path",
                              -1, &scan_, nullptr);
  if (rc == SQLITE_OK) {
    rc = sqlite3_prepare_v2(db_, "SELECT id, size, mtime FROM files WHERE path = ?1", -1,
                            &lookup_, nullptr);
  }
  sqlite3_stmt* largest = nullptr;
  if (rc == SQLITE_OK) {
    rc = sqlite3_prepare_v2(db_, "SELECT max(id) FROM files", -1, &largest, nullptr);
  }
  if (rc == SQLITE_OK) {
    rc = sqlite3_step(largest);
    if (rc == SQLITE_ROW) {
      int64_t maxId = sqlite3_column_int64(largest, 0);
      matched_.Reserve(maxId);
      unmatchedIds_.Reserve(maxId);
      rc = SQLITE_OK;
    }
  }
  sqlite3_finalize(largest);
  return rc == SQLITE_OK || Failed(rc);
}

bool ChangeFinder::Add(std::vector<WalkedFile>* batch) {
  if (Prepare()) {
    for (WalkedFile& file : *batch) {
      Compare(&file);
      if (error_ != SQLITE_OK) break;
    }
  }
  batch->clear();
  return error_ == SQLITE_OK;
}

void ChangeFinder::Compare(WalkedFile* file) {
  size_t length = FolderPrefixLength(file->path);
  if (length != prefix_.size() || file->path.compare(0, length, prefix_) != 0) {
    EndFolder();
    StartFolder(file->path.substr(0, length));
  }
  // Rows before the file are stored files the walk did not meet here.
  while (haveRow_ && rowPath_ < file->path) PassRow();
  if (error_ != SQLITE_OK) return;
  if (haveRow_ && rowPath_ == file->path) {
    Matched(rowId_, rowSize_, rowMtime_, file);
    Step();
    return;
  }
  // Not under the cursor (a walk out of order would land here too): the
  // table says whether the file is stored.
  int64_t id = 0;
  uint64_t size = 0;
  int64_t mtime = 0;
  if (Lookup(file->path, &id, &size, &mtime)) {
    Matched(id, size, mtime, file);
  } else if (error_ == SQLITE_OK && newPaths_.insert(file->path).second) {
    ++walked_;
    work_.push_back(std::move(*file));
    workIds_.push_back(0);
  }
}

void ChangeFinder::Matched(int64_t id, uint64_t size, int64_t mtime, WalkedFile* file) {
  if (!matched_.Insert(id)) return;  // met before
  ++walked_;
  if (trustStamps_ && size == file->size && mtime == file->mtime) return;
  work_.push_back(std::move(*file));
  workIds_.push_back(id);
}

void ChangeFinder::StartFolder(const std::string& prefix) {
  prefix_ = prefix;
  haveRow_ = false;
  if (prefix_.empty()) return;  // compared by lookups alone
  Seek(prefix_);
}

// Passes the cursor over the rest of the folder.
void ChangeFinder::EndFolder() {
  while (haveRow_) PassRow();
}

// Places the cursor on the first stored path from `from` on within the
// folder.
void ChangeFinder::Seek(const std::string& from) {
  sqlite3_reset(scan_);
  std::string end = PastPrefix(prefix_);
  int rc = sqlite3_bind_text(scan_, 1, from.data(), static_cast<int>(from.size()),
                             SQLITE_TRANSIENT);
  if (rc == SQLITE_OK) {
    rc = sqlite3_bind_text(scan_, 2, end.data(), static_cast<int>(end.size()),
                           SQLITE_TRANSIENT);
  }
  if (rc != SQLITE_OK) {
    Failed(rc);
    return;
  }
  Step();
}

void ChangeFinder::Step() {
  int rc = sqlite3_step(scan_);
  if (rc == SQLITE_ROW) {
    haveRow_ = true;
    rowId_ = sqlite3_column_int64(scan_, 0);
    const unsigned char* text = sqlite3_column_text(scan_, 1);
    rowPath_.assign(text != nullptr ? reinterpret_cast<const char*>(text) : "",
                    static_cast<size_t>(sqlite3_column_bytes(scan_, 1)));
    rowSize_ = static_cast<uint64_t>(sqlite3_column_int64(scan_, 2));
    rowMtime_ = sqlite3_column_int64(scan_, 3);
    return;
  }
  haveRow_ = false;
  if (rc != SQLITE_DONE) Failed(rc);
}

// The cursor's row is not a walked file of the folder: one directly in it
// is unmatched; one in a subfolder is left to that subfolder's own
// comparison, and the cursor jumps past the subfolder.
void ChangeFinder::PassRow() {
  size_t slash = rowPath_.find(kPathSeparator, prefix_.size());
  if (slash == std::string::npos) {
    NoteUnmatched(rowId_, rowPath_);
    Step();
    return;
  }
  Seek(PastPrefix(rowPath_.substr(0, slash + 1)));
}

void ChangeFinder::NoteUnmatched(int64_t id, const std::string& path) {
  if (matched_.Has(id) || !unmatchedIds_.Insert(id)) return;
  if (inScope_(path)) unmatched_.push_back({id, path});
}

bool ChangeFinder::Lookup(const std::string& path, int64_t* id, uint64_t* size,
                          int64_t* mtime) {
  sqlite3_reset(lookup_);
  int rc = sqlite3_bind_text(lookup_, 1, path.data(), static_cast<int>(path.size()),
                             SQLITE_TRANSIENT);
  if (rc != SQLITE_OK) return Failed(rc);
  rc = sqlite3_step(lookup_);
  if (rc == SQLITE_ROW) {
    *id = sqlite3_column_int64(lookup_, 0);
    *size = static_cast<uint64_t>(sqlite3_column_int64(lookup_, 1));
    *mtime = sqlite3_column_int64(lookup_, 2);
    sqlite3_reset(lookup_);
    return true;
  }
  sqlite3_reset(lookup_);
  if (rc != SQLITE_DONE) Failed(rc);
  return false;
}

bool ChangeFinder::Finish() {
  if (!Prepare()) return false;
  EndFolder();
  sqlite3_reset(scan_);
  if (error_ != SQLITE_OK) return false;
  // Stored files in folders that were not walked (gone, passed over, or
  // out of every location) were met by no cursor; only then is the whole
  // table read.
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(db_, "SELECT count(*) FROM files", -1, &stmt, nullptr);
  if (rc == SQLITE_OK) rc = sqlite3_step(stmt);
  int64_t total = rc == SQLITE_ROW ? sqlite3_column_int64(stmt, 0) : 0;
  sqlite3_finalize(stmt);
  if (rc != SQLITE_ROW) return Failed(rc);
  if (static_cast<uint64_t>(total) > matched_.size() + unmatchedIds_.size()) {
    stmt = nullptr;
    rc = sqlite3_prepare_v2(db_, "SELECT id, path FROM files", -1, &stmt, nullptr);
    while (rc == SQLITE_OK && (rc = sqlite3_step(stmt)) == SQLITE_ROW) {
      int64_t id = sqlite3_column_int64(stmt, 0);
      if (!matched_.Has(id)) NoteUnmatched(id, ColumnText(stmt, 1));
      rc = SQLITE_OK;
    }
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE && rc != SQLITE_OK) return Failed(rc);
  }
  // A file met by a cursor first and matched later (listed anew while a
  // folder was walked twice) is no longer unmatched.
  unmatched_.erase(std::remove_if(unmatched_.begin(), unmatched_.end(),
                                  [this](const Unmatched& u) { return matched_.Has(u.id); }),
                   unmatched_.end());
  return true;
}

}  // namespace dtss
