/*
 * Keeps one index in SQLite: a main database with the settings, the file rows, the packed texts,
 * the word list and the files of words, and optional attached parts that hold further full-text
 * words. A file comes in through StoreFile, or through ListFile and later StoreListed; its words
 * are gathered in memory and reach the wordfiles table in batches. RebuildWordList or
 * MergeWordList then brings the word list up to date and gives it a new generation number. Packed
 * texts are kept because the full-text tables are contentless: removing a file needs its exact
 * text again. Apart from Create and ApplyPendingRemovals, transactions are the caller's business.
 * Statements are cached in members, so parts can be detached only after DetachParts has finalized
 * them.
 */
#include "index_store.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <random>

#include "debug_log.h"
#include "file_system.h"
#include "interfaces/scratch_names.h"
#include "page_checksums.h"
#include "text_codec.h"
#include "word_gram_lists.h"
#include "word_grams.h"

namespace dtss {
namespace {

// The path of a new index's set-aside rows beside its file: for a scratch
// "~idxlib-T.tmp" the scratch name "~idxlib-T-rows.tmp".
std::string SetAsidePath(const std::string& path) {
  const std::string suffix = idxscratch::kSuffix;
  // The size test comes first so that the subtraction in the compare cannot wrap around for a path
  // shorter than the suffix.
  bool scratch = path.size() > suffix.size() &&
                 path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0;
  // A path that is no scratch name keeps its whole name: "index" becomes "index-rows.tmp".
  return (scratch ? path.substr(0, path.size() - suffix.size()) : path) + "-rows" + suffix;
}

// Opens an index database through the page-checksum layer, with extended
// result codes (a failed checksum is SQLITE_IOERR_DATA, not a write error).
int OpenDatabase(const std::string& path, int flags, sqlite3** db) {
  *db = nullptr;
  const char* vfs = ChecksumVfsName();
  // Without the checksum layer nothing is opened at all. *db stays null here, and SqlError then
  // words the message from the code alone.
  if (vfs == nullptr) return SQLITE_NOMEM;
  int rc = sqlite3_open_v2(path.c_str(), db, flags, vfs);
  // SQLite usually hands out a connection even when the open fails, so the caller has a handle to
  // close and to read the message from in both cases.
  if (*db != nullptr) sqlite3_extended_result_codes(*db, 1);
  return rc;
}

// The full-text module's leaves are sized for a whole page by default; with
// the bytes each page keeps for its checksum they would spill into overflow
// pages. Leaves smaller by those bytes keep one leaf to one page.
constexpr int kLeafBytes = 4050 - kPageChecksumBytes;

// The message is that of the latest call on `db`, so this must run before another call on the
// connection and before it is closed. With a null `db` only the general text for `rc` is left.
JobError SqlError(int rc, sqlite3* db, const std::string& what) {
  JobError error;
  error.number = ErrorNumberFor(rc);
  error.detail = what + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
  return error;
}

// Runs the prepared two-column insert `stmt` once with `key` and the blob
// `data` of `size` bytes, and resets it for the next row. An SQLite result
// code, SQLITE_OK for the row written.
int InsertKeyBlob(sqlite3_stmt* stmt, int64_t key, const void* data, size_t size) {
  // The blob is bound without a copy (SQLITE_STATIC), so `data` must stay valid until the step
  // below is done.
  sqlite3_bind_int64(stmt, 1, static_cast<sqlite3_int64>(key));
  sqlite3_bind_blob(stmt, 2, data, static_cast<int>(size), SQLITE_STATIC);
  int rc = sqlite3_step(stmt);
  // Without the reset the next bind on this statement would fail with SQLITE_MISUSE. The step's
  // own code was saved above, so the reset cannot hide it.
  sqlite3_reset(stmt);
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// The failed open of the index file at `path`. An index file that the
// user may not read keeps the number of a store that cannot be used (5),
// which hosts rely on, but says so instead of SQLite's words for it.
JobError OpenError(int rc, sqlite3* db, const std::string& path) {
  std::string head;
  bool truncated = false;
  // The mask reduces an extended code to its primary one: SQLITE_CANTOPEN_ISDIR, 526, gives 14,
  // SQLITE_CANTOPEN. Reading one byte of the file then tells an unreadable file from other reasons
  // why the open failed.
  if ((rc & 0xFF) == SQLITE_CANTOPEN && !ReadFileHead(path, 1, &head, &truncated)) {
    return JobError{5, "cannot open " + path +
                           ": the file itself cannot be read; check its permissions"};
  }
  return SqlError(rc, db, "cannot open " + path);
}

// Appends to *out the files of the word row at `stmt`, whose columns
// `column` and `column + 1` are its first file and its list. `*after` is the
// last file of the word's rows read before (0 before the first): a row must
// begin above it. Moves `*after` to this row's last file. False for a row
// out of order or a list that does not decode.
bool AppendRowFiles(sqlite3_stmt* stmt, int column, int64_t* after, FileHits* out) {
  const int64_t first = sqlite3_column_int64(stmt, column);
  // With a row of files 5 and 9 read before, *after is 9 and the next row must begin at 10 or
  // above. This also refuses a file listed twice, and since the count starts at 0, ids must be
  // positive.
  if (first <= *after ||
      !DecodeFileHits(sqlite3_column_blob(stmt, column + 1),
                      static_cast<size_t>(sqlite3_column_bytes(stmt, column + 1)), first, out)) {
    return false;
  }
  *after = out->back().first;
  return true;
}

}  // namespace

std::string IndexPath(const std::string& folder) {
  return JoinPath(folder, kIndexFileName);
}

int ErrorNumberFor(int sqliteResult) {
  // This test must come before the mask below: SQLITE_IOERR_DATA is 8202, whose low byte is 10,
  // SQLITE_IOERR, and it would come out as 5, a store that cannot be used, instead of 3, a damaged
  // one.
  if (sqliteResult == SQLITE_IOERR_DATA) return 3;  // a page checksum failed
  switch (sqliteResult & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return 1;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
      return 3;
    case SQLITE_FULL:
    case SQLITE_IOERR:
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
      return 5;
    case SQLITE_NOMEM:
      return 6;
    // What lands here is neither a busy, damaged or unusable store nor lack of memory, such as
    // SQLITE_ERROR for bad SQL or SQLITE_CONSTRAINT for a duplicate key.
    default:
      return 9;
  }
}

IndexStore::~IndexStore() {
  // Statements go before the connection: sqlite3_close_v2 would otherwise keep it, and its file,
  // open until the last of them is finalized. Finalizing null does nothing, so statements that
  // were not used need no test. A new cached statement has to be added here and in DetachParts.
  for (sqlite3_stmt* s :
       {insertFile_, insertText_, insertPacked_, deleteText_, deleteFile_,
        selectText_, listFile_, completeListed_, selectBlock_, selectGram_,
        selectWordFiles_, selectPrefixFiles_, selectWordFilesAt_, writeWordFiles_,
        deleteWordFiles_}) {
    sqlite3_finalize(s);
  }
  if (db_ != nullptr) sqlite3_close_v2(db_);
}

int IndexStore::Exec(const char* sql) {
  // Runs several statements in one call and stops at the first that fails. Those before it keep
  // their effect, and a BEGIN among them stays open, so a caller with its own BEGIN has to roll
  // back.
  return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
}

std::string IndexStore::LastError() const {
  return db_ ? sqlite3_errmsg(db_) : "no database";
}

int IndexStore::Prepare(sqlite3_stmt** stmt, const char* sql) {
  // Only the first call compiles. Later ones ignore `sql` and make the cached statement ready for
  // new values, so each member must be used with one SQL text only. Clearing the bindings also
  // drops pointers to the caller's buffers of the row before.
  if (*stmt != nullptr) {
    sqlite3_reset(*stmt);
    sqlite3_clear_bindings(*stmt);
    return SQLITE_OK;
  }
  return sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, stmt,
                            nullptr);
}

// Builds an empty index at `path` and returns its store with the create shortcuts on: word rows
// are written without looking for older ones, batches can be set aside in a file, and the created
// words are kept in memory for the word list. path_ stays empty, so StillCurrent is false for such
// a store.
JobError IndexStore::Create(const std::string& path, FoldSettings fold,
                            std::unique_ptr<IndexStore>* out) {
  std::unique_ptr<IndexStore> store(new IndexStore);
  store->fold_ = fold;
  store->freshWordFiles_ = true;
  store->keepsCreatedWords_ = store->KeepsWordFiles();
  store->setAside_ = std::make_unique<WordRowRuns>(SetAsidePath(path));
  int rc = OpenDatabase(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, &store->db_);
  // The bytes that each page gives to its checksum are settled before the schema puts the first
  // tables into the file.
  if (rc == SQLITE_OK) rc = ReservePageChecksums(store->db_, "main");
  if (rc != SQLITE_OK) return SqlError(rc, store->db_, "cannot create " + path);
  // The full-text table in the schema names this tokenizer, so the connection must know it before
  // the schema runs.
  rc = RegisterTokenizer(store->db_);
  if (rc != SQLITE_OK) return SqlError(rc, store->db_, "tokenizer");
  std::string tokenizer = TokenizerSpec(fold);
  // auto_vacuum takes effect only if it is set before the first table exists. A negative
  // cache_size counts KiB, so -4096 is 4 MiB. AUTOINCREMENT keeps an id from being used again
  // after its file is removed, so new files get rising ids, which the rows of wordfiles rely on.
  // content='' makes the full-text table store no text; the packed copy in texts serves its
  // deletes.
  std::string schema =
      // Pages freed by merges go back to the file system (stage 7).
      "PRAGMA auto_vacuum=INCREMENTAL;"
      "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;"
      "PRAGMA cache_size=-4096;"
      "BEGIN;"
      "CREATE TABLE settings(key TEXT PRIMARY KEY, value INTEGER NOT NULL)"
      " WITHOUT ROWID;"
      "CREATE TABLE files(id INTEGER PRIMARY KEY AUTOINCREMENT,"
      " path TEXT NOT NULL UNIQUE,"
      " size INTEGER NOT NULL, mtime INTEGER NOT NULL, type INTEGER NOT NULL,"
      " words INTEGER NOT NULL);"
      "CREATE TABLE texts(id INTEGER PRIMARY KEY, data BLOB NOT NULL);"
      "CREATE TABLE pending_removals(id INTEGER PRIMARY KEY,"
      " part INTEGER NOT NULL);"
      "CREATE TABLE wordlist(id INTEGER PRIMARY KEY, data BLOB NOT NULL);"
      "CREATE TABLE wordgrams(gram INTEGER PRIMARY KEY, blocks BLOB NOT NULL);"
      "CREATE TABLE wordfiles(word TEXT NOT NULL, first INTEGER NOT NULL,"
      " list BLOB NOT NULL, PRIMARY KEY(word, first)) WITHOUT ROWID;"
      "CREATE VIRTUAL TABLE fulltext USING fts5(body, content='',"
      " tokenize='" + tokenizer + "');"
      // Fewer, larger segments: less merging while a job stores words.
      "INSERT INTO fulltext(fulltext, rank) VALUES('hashsize', 16777216);"
      "INSERT INTO fulltext(fulltext, rank) VALUES('pgsz', " + std::to_string(kLeafBytes) + ");"
      "INSERT INTO settings VALUES('schema_version'," +
      std::to_string(kSchemaVersion) + "),('case_sensitive'," +
      (fold.caseSensitive ? "1" : "0") + "),('accent_sensitive'," +
      (fold.accentSensitive ? "1" : "0") + ")" +
      // Only an index made for code says so: every other stays as before.
      (fold.codeWords ? ",('code_words',1)" : "") + ";"
      "COMMIT;";
  // With the journal off SQLite cannot undo a partly run schema, so `path` must name a file that
  // may be thrown away after an error.
  rc = store->Exec(schema.c_str());
  if (rc != SQLITE_OK) return SqlError(rc, store->db_, "cannot create index");
  *out = std::move(store);
  return JobError();
}

// Fills fold_ and layout_ from the settings table. A key that is absent leaves its member as it
// was, and *version stays -1 without a schema_version row, which Open takes as damage. The code of
// a failed step is returned as it is, so that Open can tell a busy index from a damaged one.
int IndexStore::ReadSettings(int* version) {
  sqlite3_stmt* stmt = nullptr;
  *version = -1;
  int rc = sqlite3_prepare_v2(db_, "SELECT key, value FROM settings", -1,
                              &stmt, nullptr);
  if (rc != SQLITE_OK) return rc;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    const char* key = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    int value = sqlite3_column_int(stmt, 1);
    if (key == nullptr) continue;
    if (std::strcmp(key, "schema_version") == 0) *version = value;
    if (std::strcmp(key, "case_sensitive") == 0) fold_.caseSensitive = value != 0;
    if (std::strcmp(key, "accent_sensitive") == 0) fold_.accentSensitive = value != 0;
    if (std::strcmp(key, "code_words") == 0) fold_.codeWords = value != 0;
    // The tag and the limit need all 64 bits; `value` above holds only the low 32.
    int64_t big = sqlite3_column_int64(stmt, 1);
    // A count outside 1 to 64 is read as 1, the main file alone: 0 or 100 gives 1, while 4 stays
    // 4.
    if (std::strcmp(key, "shards") == 0) layout_.shards = value >= 1 && value <= 64 ? value : 1;
    if (std::strcmp(key, "shard_tag") == 0) layout_.tag = big;
    if (std::strcmp(key, "shard_limit") == 0) layout_.limit = big;
  }
  sqlite3_finalize(stmt);
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// Opens the index in `folder`, checks settings, version, checksums and every part, and hands the
// store out only when all of them hold. A store given up half way closes its connection as it goes
// out of scope. A job gets no read-only fallback and waits less for locks than a search.
JobError IndexStore::Open(const std::string& folder, bool forWriting,
                          std::unique_ptr<IndexStore>* out) {
  std::string path = IndexPath(folder);
  FileInfo info;
  // A missing index gets its own number, 2, before SQLite is asked. The same `info` becomes the
  // identity that StillCurrent later compares with the file at this path.
  if (!StatPath(path, &info) || !info.isFile) {
    return JobError{2, "index not found: " + folder};
  }
  std::unique_ptr<IndexStore> store(new IndexStore);
  store->path_ = path;
  store->identity_ = info;
  // A job's connection is lent to its compare thread during the walk and
  // keeps its mutex; a search's store is one thread's at a time (see the
  // declaration) and spares the connection its locking.
  const int threading = forWriting ? 0 : SQLITE_OPEN_NOMUTEX;
  int rc = OpenDatabase(path, SQLITE_OPEN_READWRITE | threading, &store->db_);
  if (rc != SQLITE_OK && !forWriting) {
    // A folder the user may only read still lets him search.
    sqlite3_close_v2(store->db_);
    // The failed open had left a connection, closed above. The second open puts a new one into
    // this member, and the old handle would be lost if it were still open.
    store->db_ = nullptr;
    rc = OpenDatabase(path, SQLITE_OPEN_READONLY | threading, &store->db_);
  }
  if (rc != SQLITE_OK) return OpenError(rc, store->db_, path);
  // In milliseconds: a job gives up on a lock after half a second, a search waits up to five
  // seconds, for example while a job commits.
  sqlite3_busy_timeout(store->db_, forWriting ? 500 : 5000);
  rc = RegisterTokenizer(store->db_);
  if (rc != SQLITE_OK) return SqlError(rc, store->db_, "tokenizer");
  int version = -1;
  // This is the first real read of the database. SQLite puts much of its work off until then, so a
  // lock, a failed checksum or a file that is no database may show only here, which is why the
  // checks that follow sort its result so finely.
  rc = store->ReadSettings(&version);
  if ((rc & 0xFF) == SQLITE_BUSY) return JobError{1, "index busy: " + folder};
  if (rc == SQLITE_NOMEM) return JobError{6, "out of memory"};
  // A store that opens but cannot be read on (its journal cannot be made
  // in a folder without write permission) is not damaged.
  if (rc != SQLITE_OK && ErrorNumberFor(rc) == 5) {
    return SqlError(rc, store->db_, "cannot read " + path + " (its folder must be writable)");
  }
  // Being busy, out of memory or unreadable has been told apart above. What remains is damage,
  // including a database without a settings table or without a schema_version row.
  if (rc != SQLITE_OK || version < 0) {
    return JobError{3, "index damaged: " + folder};
  }
  // Both an index too old and one too new get 8, so that a host can tell them from a damaged
  // index.
  if (version < kOldestSchemaVersion || version > kSchemaVersion) {
    return JobError{8, "index of unsupported version " +
                           std::to_string(version) + ": " + folder};
  }
  // From version 2 on every page carries its checksum; a header that says
  // otherwise is itself damaged.
  if (version >= 2 && !KeepsPageChecksums(store->db_, "main")) {
    return JobError{3, "index damaged, its pages lost their checksums: " + folder};
  }
  // CheckPartForm below reads the version, so it must be set before the parts are checked.
  store->version_ = version;
  // An index keeps a rollback journal, so that searches make no file beside
  // it; a job's commits are then synced in full, which keeps the index whole
  // across a power loss at any moment.
  store->Exec(forWriting ? "PRAGMA synchronous=FULL; PRAGMA cache_size=-16384;"
                         : "PRAGMA synchronous=NORMAL; PRAGMA cache_size=-16384;");
  // An index that an older job left with a write-ahead log: the last
  // connection to close folds the log in and removes it with its
  // shared-memory file, so that no index folder keeps them between jobs and
  // searches.
  std::vector<std::string> parts;
  // shards counts the main file too: with 3 shards there are part files 1 and 2, attached as s1
  // and s2.
  for (int k = 1; k < store->layout_.shards; ++k) {
    std::string part = ShardPath(folder, store->layout_.tag, k);
    // `info` may be overwritten here, as identity_ already has its own copy.
    if (!StatPath(part, &info) || !info.isFile) {
      return JobError{3, "index damaged, part missing: " + part};
    }
    parts.push_back(part);
  }
  rc = store->AttachParts(parts);
  if (rc != SQLITE_OK) return SqlError(rc, store->db_, "cannot open the parts of " + path);
  for (int k = 1; k < store->layout_.shards; ++k) {
    // Part numbers begin at 1 and the paths at index 0, hence k - 1.
    JobError error = store->CheckPartForm(k, parts[static_cast<size_t>(k - 1)]);
    if (error.number != 0) return error;
  }
  *out = std::move(store);
  return JobError();
}

// Refuses an attached part that is not a full-text part of this index's form. The name looked for,
// fulltext_data, is the table in which FTS5 keeps the data of a table called fulltext.
JobError IndexStore::CheckPartForm(int part, const std::string& path) {
  // A part emptied or replaced by another file would read as a part
  // without words: its full-text table must be there.
  std::string schema = "s" + std::to_string(part);
  sqlite3_stmt* stmt = nullptr;
  std::string sql = "SELECT count(*) FROM " + schema +
                    ".sqlite_master WHERE type='table' AND name='fulltext_data'";
  int rc = sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr);
  bool found = false;
  if (rc == SQLITE_OK) {
    rc = sqlite3_step(stmt);
    // count(*) yields one row even when nothing matches, so the number in it decides and not the
    // presence of a row.
    found = rc == SQLITE_ROW && sqlite3_column_int(stmt, 0) == 1;
    // A row is the expected result. Turning it into SQLITE_OK leaves real failures alone for the
    // tests below.
    if (rc == SQLITE_ROW) rc = SQLITE_OK;
  }
  sqlite3_finalize(stmt);
  if ((rc & 0xFF) == SQLITE_BUSY) return JobError{1, "index busy: " + path};
  if (rc == SQLITE_NOMEM) return JobError{6, "out of memory"};
  if (rc != SQLITE_OK || !found) return JobError{3, "index damaged, part unreadable: " + path};
  if (version_ >= 2 && !KeepsPageChecksums(db_, schema.c_str())) {
    return JobError{3, "index damaged, part without page checksums: " + path};
  }
  return JobError();
}

// Tells whether the path still leads to the file that this store opened. An update in place keeps
// device and inode, so the store stays current; an index replaced by a new file has another inode,
// and the open connection still reads the old file.
bool IndexStore::StillCurrent() const {
  FileInfo now;
  return !path_.empty() && StatPath(path_, &now) && now.device == identity_.device &&
         now.inode == identity_.inode;
}

// Tag 17 and part 2 give "index-17-2.ix". The tag must not be negative: its minus sign would be
// taken for the dash that ends the tag, and IsShardName would not know the name again.
std::string ShardPath(const std::string& folder, int64_t tag, int part) {
  return JoinPath(folder, "index-" + std::to_string(tag) + "-" +
                              std::to_string(part) + ".ix");
}

// The reverse of ShardPath for a bare file name: "index-17-2.ix" and "index-17-2.ix-wal" both give
// tag 17. *tag is written only when the whole name fits.
bool IsShardName(const std::string& name, int64_t* tag) {
  if (name.compare(0, 6, "index-") != 0) return false;
  size_t dash = name.find('-', 6);
  // An empty tag, as in "index--2.ix", is refused here; the test of `dot` below does the same for
  // an empty part number.
  if (dash == std::string::npos || dash == 6) return false;
  size_t dot = name.find(".ix", dash);
  if (dot == std::string::npos || dot == dash + 1) return false;
  // Digits only, so that strtoll below meets no sign, blank or letter.
  for (size_t i = 6; i < dash; ++i) {
    if (name[i] < '0' || name[i] > '9') return false;
  }
  for (size_t i = dash + 1; i < dot; ++i) {
    if (name[i] < '0' || name[i] > '9') return false;
  }
  // The whole tail is compared, so "index-17-2.ix.old" is not a part. The three longer endings are
  // the side files that SQLite may put beside a database, so they are recognised together with
  // their part.
  std::string rest = name.substr(dot);
  if (rest != ".ix" && rest != ".ix-wal" && rest != ".ix-shm" && rest != ".ix-journal") {
    return false;
  }
  *tag = std::strtoll(name.substr(6, dash - 6).c_str(), nullptr, 10);
  return true;
}

// Part 0 is the main database; the others have the schema names that AttachParts gives them, so
// part 2 is "s2.fulltext".
std::string FullTextTable(int part) {
  return part == 0 ? std::string("main.fulltext")
                   : "s" + std::to_string(part) + ".fulltext";
}

// Makes a part file, which holds a full-text table and nothing else: file rows, texts and word
// rows stay in the main database. On success the caller owns the open connection in *out; on
// failure it is closed here and *out is left as it was.
JobError CreateShardFile(const std::string& path, FoldSettings fold,
                         sqlite3** out) {
  sqlite3* db = nullptr;
  int rc = OpenDatabase(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, &db);
  if (rc == SQLITE_OK) rc = ReservePageChecksums(db, "main");
  if (rc == SQLITE_OK) rc = RegisterTokenizer(db);
  // As in Create, auto_vacuum must come before the first table. The limits are lower than those of
  // the main file: a cache of 2 MiB and 6 MiB of words in memory (6291456 bytes) instead of 4 and
  // 16.
  std::string schema =
      "PRAGMA auto_vacuum=INCREMENTAL;"
      "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; PRAGMA cache_size=-2048;"
      "CREATE VIRTUAL TABLE fulltext USING fts5(body, content='', tokenize='" +
      TokenizerSpec(fold) + "');"
      "INSERT INTO fulltext(fulltext, rank) VALUES('hashsize', 6291456);"
      "INSERT INTO fulltext(fulltext, rank) VALUES('pgsz', " + std::to_string(kLeafBytes) + ");";
  if (rc == SQLITE_OK) rc = sqlite3_exec(db, schema.c_str(), nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) {
    // The error text is read from the connection, so it must be taken before the close.
    JobError error = SqlError(rc, db, "cannot create " + path);
    sqlite3_close_v2(db);
    return error;
  }
  *out = db;
  return JobError();
}

int IndexStore::SetLayout(const ShardLayout& layout) {
  layout_ = layout;
  // One statement writes the three rows that ReadSettings reads back, so they are changed together
  // or not at all.
  std::string sql = "INSERT OR REPLACE INTO settings VALUES('shards'," +
                    std::to_string(layout.shards) + "),('shard_tag'," +
                    std::to_string(layout.tag) + "),('shard_limit'," +
                    std::to_string(layout.limit) + ")";
  return Exec(sql.c_str());
}

// Gets the device number recorded for `folder`. False means that none is recorded or that it could
// not be read; *device is then untouched.
bool IndexStore::LocationDevice(const std::string& folder, uint64_t* device) {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db_, "SELECT value FROM settings WHERE key=?1", -1, &stmt,
                         nullptr) != SQLITE_OK) {
    return false;
  }
  // The prefix keeps folder names apart from the fixed keys of the same table, such as "shards".
  std::string key = "device:" + folder;
  sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  bool found = sqlite3_step(stmt) == SQLITE_ROW;
  if (found) *device = static_cast<uint64_t>(sqlite3_column_int64(stmt, 0));
  sqlite3_finalize(stmt);
  return found;
}

int IndexStore::SetLocationDevice(const std::string& folder, uint64_t device) {
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(db_, "INSERT OR REPLACE INTO settings VALUES(?1, ?2)", -1,
                              &stmt, nullptr);
  if (rc != SQLITE_OK) return rc;
  std::string key = "device:" + folder;
  sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  // SQLite integers are signed, so a device number with its top bit set is stored as a negative
  // one. The cast back in LocationDevice restores the same bits.
  sqlite3_bind_int64(stmt, 2, static_cast<sqlite3_int64>(device));
  rc = sqlite3_step(stmt);
  sqlite3_finalize(stmt);
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// Attaches the files in the given order as the next schemas, s1, s2 and so on. The position in
// `paths` thus decides the part number that FullTextTable and the pending removals use, and the
// list must begin with part 1.
int IndexStore::AttachParts(const std::vector<std::string>& paths) {
  for (const std::string& path : paths) {
    sqlite3_stmt* stmt = nullptr;
    std::string sql = "ATTACH DATABASE ?1 AS s" + std::to_string(attached_ + 1);
    int rc = sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr);
    if (rc != SQLITE_OK) return rc;
    // The path is bound and not written into the SQL, so a quote in a folder name needs no care.
    sqlite3_bind_text(stmt, 1, path.c_str(), -1, SQLITE_TRANSIENT);
    rc = sqlite3_step(stmt);
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE) return rc;
    // Counted file by file, so that after a failure half way attached_ still tells DetachParts
    // exactly what is there.
    ++attached_;
  }
  return SQLITE_OK;
}

int IndexStore::DetachParts() {
  // An unfinished statement that uses a part would make its DETACH fail, so all cached statements
  // go first. Detaching also fails inside a transaction, so the caller must have ended its own.
  for (sqlite3_stmt* s :
       {insertFile_, insertText_, insertPacked_, deleteText_, deleteFile_,
        selectText_, listFile_, completeListed_, selectBlock_, selectGram_,
        selectWordFiles_, selectPrefixFiles_, selectWordFilesAt_, writeWordFiles_,
        deleteWordFiles_}) {
    sqlite3_finalize(s);
  }
  // The nulls make Prepare compile a statement anew at its next use, and keep the destructor from
  // finalizing one twice.
  insertFile_ = insertText_ = insertPacked_ = deleteText_ = deleteFile_ =
      selectText_ = listFile_ = completeListed_ = selectBlock_ = selectGram_ =
          selectWordFiles_ = selectPrefixFiles_ = selectWordFilesAt_ = writeWordFiles_ =
              deleteWordFiles_ = nullptr;
  // From the last part to the first, so that the attached parts are s1 to s<attached_> at every
  // moment, even when one DETACH fails.
  while (attached_ > 0) {
    std::string sql = "DETACH DATABASE s" + std::to_string(attached_);
    int rc = Exec(sql.c_str());
    if (rc != SQLITE_OK) return rc;
    --attached_;
  }
  return SQLITE_OK;
}

// Does the work that RemoveFile put off for files whose words are in a part: it takes the words
// out of the part's full-text table and drops the text kept for that purpose. It begins its own
// transactions, so it must not be called inside one, and the parts must be attached.
int IndexStore::ApplyPendingRemovals() {
  std::vector<std::pair<int64_t, int>> pending;
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(db_, "SELECT id, part FROM pending_removals", -1,
                              &stmt, nullptr);
  if (rc != SQLITE_OK) return rc;
  // The notes are read in full before the first is handled, since the loop below deletes from this
  // same table.
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    pending.emplace_back(sqlite3_column_int64(stmt, 0), sqlite3_column_int(stmt, 1));
  }
  sqlite3_finalize(stmt);
  for (const auto& p : pending) {
    std::string text;
    rc = StoredText(p.first, &text);
    // A missing text is no failure: the note is dropped, though without the text its words cannot
    // be taken out. A text that cannot be unpacked stops the work with its note still in place.
    if (rc != SQLITE_OK && rc != SQLITE_NOTFOUND) return rc;
    bool haveText = rc == SQLITE_OK;
    std::string id = std::to_string(p.first);
    // The note goes first, in a commit of its own. The other order could, after a stop in between,
    // run the same 'delete' twice, which harms a contentless full-text table; this way a stop
    // leaves at most words of an id that has no file row.
    rc = Exec(("BEGIN; DELETE FROM texts WHERE id=" + id +
               "; DELETE FROM pending_removals WHERE id=" + id + "; COMMIT;")
                  .c_str());
    if (rc != SQLITE_OK) {
      // Exec stops at the statement that failed and leaves the BEGIN open.
      Exec("ROLLBACK");
      return rc;
    }
    // A part number that is not attached names no table to delete from, so only the note is
    // removed.
    if (!haveText || p.second < 1 || p.second > attached_) continue;
    // The 'delete' command of FTS5 takes the row's original text, tokenizes it again and removes
    // those words. It needs the same text and the same tokenizer as the insert did.
    std::string sql = "INSERT INTO " + FullTextTable(p.second) +
                      "(fulltext, rowid, body) VALUES('delete', ?1, ?2)";
    rc = sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr);
    if (rc != SQLITE_OK) return rc;
    sqlite3_bind_int64(stmt, 1, p.first);
    sqlite3_bind_text(stmt, 2, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
    rc = sqlite3_step(stmt);
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE) return rc;
  }
  return SQLITE_OK;
}

// Gives the unpacked text of a file: SQLITE_OK with *text set, SQLITE_NOTFOUND without a row,
// SQLITE_CORRUPT for data that does not unpack. RemoveFile and ApplyPendingRemovals go on after
// the second and stop at the third.
int IndexStore::StoredText(int64_t id, std::string* text) {
  int rc = Prepare(&selectText_, "SELECT data FROM texts WHERE id=?1");
  if (rc != SQLITE_OK) return rc;
  sqlite3_bind_int64(selectText_, 1, id);
  rc = sqlite3_step(selectText_);
  if (rc == SQLITE_ROW) {
    // The blob belongs to the statement and is gone after the reset below, so it is unpacked
    // first.
    rc = UnpackText(sqlite3_column_blob(selectText_, 0),
                    static_cast<size_t>(sqlite3_column_bytes(selectText_, 0)), text)
             ? SQLITE_OK
             : SQLITE_CORRUPT;
  } else if (rc == SQLITE_DONE) {
    rc = SQLITE_NOTFOUND;
  }
  sqlite3_reset(selectText_);
  return rc;
}

// Takes a file out within the caller's transaction. Its word rows go first, because that needs the
// stored text. Then a file whose words are in part 0 loses its full-text words, row and text at
// once, while for another part only the row goes and a note is left for ApplyPendingRemovals.
int IndexStore::RemoveFile(int64_t id) {
  // The words kept would hold those of the file.
  if (keepsCreatedWords_) ForgetCreatedWords();
  int part = layout_.PartOf(id);
  if (KeepsWordFiles()) {
    // The file's words leave its words' rows in this transaction, with its
    // row, whichever part holds its full-text words.
    std::string text;
    int found = StoredText(id, &text);
    if (found == SQLITE_OK) {
      int rc = RemoveWordFiles(id, text);
      if (rc != SQLITE_OK) return rc;
    } else if (found != SQLITE_NOTFOUND) {
      return found;
    }
  }
  if (part != 0) {
    // The texts row stays on purpose: ApplyPendingRemovals needs it to take the words out of the
    // part. The file row goes at once, which frees its unique path for a new version of the file.
    std::string sql = "DELETE FROM files WHERE id=" + std::to_string(id) +
                      "; INSERT OR REPLACE INTO pending_removals VALUES(" +
                      std::to_string(id) + "," + std::to_string(part) + ")";
    return Exec(sql.c_str());
  }
  // As in ApplyPendingRemovals, the 'delete' works only with the text that was indexed, so it is
  // fetched from the store and not from the file on disk, which may have changed.
  std::string text;
  int found = StoredText(id, &text);
  if (found == SQLITE_OK) {
    int rc = Prepare(&deleteText_,
                     "INSERT INTO fulltext(fulltext, rowid, body)"
                     " VALUES('delete', ?1, ?2)");
    if (rc != SQLITE_OK) return rc;
    sqlite3_bind_int64(deleteText_, 1, id);
    sqlite3_bind_text(deleteText_, 2, text.data(), static_cast<int>(text.size()),
                      SQLITE_STATIC);
    rc = sqlite3_step(deleteText_);
    sqlite3_reset(deleteText_);
    if (rc != SQLITE_DONE) return rc;
  } else if (found == SQLITE_NOTFOUND) {
    DebugLog("stored text of file %lld missing; its words stay listed",
             static_cast<long long>(id));
  } else {
    // Forgetting words other than the file's own would damage the
    // full-text data further.
    return found;
  }
  int rc = Prepare(&deleteFile_,
                   "DELETE FROM files WHERE id=?1; ");
  if (rc != SQLITE_OK) return rc;
  sqlite3_bind_int64(deleteFile_, 1, id);
  rc = sqlite3_step(deleteFile_);
  sqlite3_reset(deleteFile_);
  if (rc != SQLITE_DONE) return rc;
  // The text goes last, after the word rows and the full-text table have both used it.
  std::string sql = "DELETE FROM texts WHERE id=" + std::to_string(id);
  return Exec(sql.c_str());
}

// Stores a file with its words and text under a new id, replacing `oldId` if there is one. A
// changed file therefore moves to the end of the ids, and its word rows can be appended instead of
// changed in the middle. `packed` must be the packed form of this same `text`, since removing the
// file later relies on it. `*counts`, when given, is used up.
int IndexStore::StoreFile(int64_t oldId, const std::string& path,
                          uint64_t size, int64_t mtime, uint16_t type,
                          const std::string& text, const std::string& packed,
                          int64_t words, TokenHook* hook, bool fullText,
                          int64_t* idOut, CountedWords* counts) {
  // 0 stands for a file not yet in the index. An old row must go before the insert, as the path is
  // unique.
  if (oldId != 0) {
    int rc = RemoveFile(oldId);
    if (rc != SQLITE_OK) return rc;
  }
  int rc = Prepare(&insertFile_,
                   "INSERT INTO files(path, size, mtime, type, words)"
                   " VALUES(?1, ?2, ?3, ?4, ?5)");
  if (rc != SQLITE_OK) return rc;
  sqlite3_bind_text(insertFile_, 1, path.data(), static_cast<int>(path.size()),
                    SQLITE_STATIC);
  sqlite3_bind_int64(insertFile_, 2, static_cast<sqlite3_int64>(size));
  sqlite3_bind_int64(insertFile_, 3, mtime);
  sqlite3_bind_int(insertFile_, 4, type);
  sqlite3_bind_int64(insertFile_, 5, words);
  rc = sqlite3_step(insertFile_);
  sqlite3_reset(insertFile_);
  if (rc != SQLITE_DONE) return rc;
  // Read at once, because the inserts that follow change the last row id of the connection.
  int64_t id = sqlite3_last_insert_rowid(db_);
  if (idOut != nullptr) *idOut = id;
  // Without `fullText` only the main full-text table is left out; the word rows and the packed
  // text are still written.
  if (fullText) {
    rc = InsertWords(id, text, hook);
    if (rc != SQLITE_OK) return rc;
  }
  if (KeepsWordFiles()) {
    rc = AddWordFiles(id, text, counts);
    if (rc != SQLITE_OK) return rc;
  }
  return StorePacked(id, packed);
}

// Indexes `text` in the main database. The bare name fulltext finds the main table before one of
// an attached part.
int IndexStore::InsertWords(int64_t id, const std::string& text, TokenHook* hook) {
  int rc = Prepare(&insertText_,
                   "INSERT INTO fulltext(rowid, body) VALUES(?1, ?2)");
  if (rc != SQLITE_OK) return rc;
  sqlite3_bind_int64(insertText_, 1, id);
  sqlite3_bind_text(insertText_, 2, text.data(), static_cast<int>(text.size()),
                    SQLITE_STATIC);
  // The tokenizer runs inside this step, on this thread, so the hook is set just around it. Left
  // in place, it would also be called for later texts tokenized on the thread.
  SetThreadTokenHook(hook);
  rc = sqlite3_step(insertText_);
  SetThreadTokenHook(nullptr);
  sqlite3_reset(insertText_);
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// Enters a file by name only, with type and word count 0, for StoreListed to complete. A path that
// is there already is left unchanged and gives *added false, which is no error.
int IndexStore::ListFile(const std::string& path, uint64_t size, int64_t mtime,
                         bool* added) {
  *added = false;
  int rc = Prepare(&listFile_,
                   "INSERT OR IGNORE INTO files(path, size, mtime, type, words)"
                   " VALUES(?1, ?2, ?3, 0, 0)");
  if (rc != SQLITE_OK) return rc;
  sqlite3_bind_text(listFile_, 1, path.data(), static_cast<int>(path.size()),
                    SQLITE_STATIC);
  sqlite3_bind_int64(listFile_, 2, static_cast<sqlite3_int64>(size));
  sqlite3_bind_int64(listFile_, 3, mtime);
  rc = sqlite3_step(listFile_);
  sqlite3_reset(listFile_);
  if (rc != SQLITE_DONE) return rc;
  *added = sqlite3_changes(db_) > 0;
  return SQLITE_OK;
}

// Reads the file rows in pages. The first call passes 0 and each later one the last id received:
// after ids 1 to 100 the next call asks above 100, and an empty page is the end. Since the place
// is an id and not a row count, removing rows between calls makes none be skipped.
int IndexStore::ListedFiles(int64_t after, size_t limit, std::vector<ListedFile>* out) {
  out->clear();
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(db_,
                              "SELECT id, path, size, mtime FROM files"
                              " WHERE id > ?1 ORDER BY id LIMIT ?2",
                              -1, &stmt, nullptr);
  if (rc != SQLITE_OK) return rc;
  sqlite3_bind_int64(stmt, 1, after);
  sqlite3_bind_int64(stmt, 2, static_cast<sqlite3_int64>(limit));
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    const char* path = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1));
    ListedFile f;
    f.id = sqlite3_column_int64(stmt, 0);
    // The length comes from SQLite and not from a search for a zero byte, so the path is taken
    // whole.
    if (path != nullptr) f.path.assign(path, static_cast<size_t>(sqlite3_column_bytes(stmt, 1)));
    f.size = static_cast<uint64_t>(sqlite3_column_int64(stmt, 2));
    f.mtime = sqlite3_column_int64(stmt, 3);
    out->push_back(std::move(f));
  }
  sqlite3_finalize(stmt);
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// Completes a row that ListFile made, with the same steps as the second half of StoreFile. The id
// must exist, since an UPDATE that matches no row also ends in SQLITE_DONE, and it must have no
// text yet.
int IndexStore::StoreListed(int64_t id, uint16_t type, const std::string& text,
                            const std::string& packed, int64_t words,
                            TokenHook* hook, bool fullText, CountedWords* counts) {
  int rc = Prepare(&completeListed_, "UPDATE files SET type=?2, words=?3 WHERE id=?1");
  if (rc != SQLITE_OK) return rc;
  sqlite3_bind_int64(completeListed_, 1, id);
  sqlite3_bind_int(completeListed_, 2, type);
  sqlite3_bind_int64(completeListed_, 3, words);
  rc = sqlite3_step(completeListed_);
  sqlite3_reset(completeListed_);
  if (rc != SQLITE_DONE) return rc;
  if (fullText) {
    rc = InsertWords(id, text, hook);
    if (rc != SQLITE_OK) return rc;
  }
  if (KeepsWordFiles()) {
    rc = AddWordFiles(id, text, counts);
    if (rc != SQLITE_OK) return rc;
  }
  return StorePacked(id, packed);
}

// Removes the bare row only, so it suits a file that was listed and not stored. Words and text,
// once written, need RemoveFile.
int IndexStore::UnlistFile(int64_t id) {
  std::string sql = "DELETE FROM files WHERE id=" + std::to_string(id);
  return Exec(sql.c_str());
}

int IndexStore::StorePacked(int64_t id, const std::string& packed) {
  // A plain INSERT, so that a second text for an id fails as a duplicate key. Replacing the first
  // would lose the text needed to take its words out again.
  int rc = Prepare(&insertPacked_, "INSERT INTO texts(id, data) VALUES(?1, ?2)");
  if (rc != SQLITE_OK) return rc;
  sqlite3_bind_int64(insertPacked_, 1, id);
  sqlite3_bind_blob(insertPacked_, 2, packed.data(),
                    static_cast<int>(packed.size()), SQLITE_STATIC);
  rc = sqlite3_step(insertPacked_);
  sqlite3_reset(insertPacked_);
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// Records new size, time and type for a file whose words stay as they are; the word count and the
// text are not touched. Only numbers go into the SQL, so nothing needs quoting.
int IndexStore::TouchFile(int64_t id, uint64_t size, int64_t mtime, uint16_t type) {
  std::string sql = "UPDATE files SET size=" + std::to_string(size) +
                    ", mtime=" + std::to_string(mtime) + ", type=" + std::to_string(type) +
                    " WHERE id=" + std::to_string(id);
  return Exec(sql.c_str());
}

namespace {

// Makes the number that marks one state of the word list. It is random and not a count, as a new
// index would start counting afresh and could repeat a number that a reader still holds from the
// index before it.
int64_t NewGeneration() {
  std::random_device device;
  uint64_t g = (static_cast<uint64_t>(device()) << 32) ^ device() ^
               static_cast<uint64_t>(
                   std::chrono::steady_clock::now().time_since_epoch().count());
  // The shift clears the sign bit, so that the result is not negative.
  return static_cast<int64_t>(g >> 1);
}

}  // namespace

// The word list is kept in chunks of about kChunkBytes of text, in order of
// their ids, so that neither building nor updating it holds more than a
// chunk or two in memory, and an update rewrites only the chunks it adds to.
// Blocks (version 3) are uncompressed and sized to fit one page with their
// row, so that reading one costs one page of the cache.
constexpr size_t kChunkBytes = 64 << 10;
constexpr size_t kBlockBytes = 3800;

// Writes one chunk or block: id 0 appends a row, another id replaces the data of that row. Row ids
// given by SQLite in this table begin at 1, so 0 is free for this meaning.
int IndexStore::WriteChunk(int64_t id, const std::string& text) {
  std::string packed;
  if (KeepsWordBlocks()) {
    packed = text;
  } else if (!PackText(text, &packed, 1)) {
    return SQLITE_NOMEM;
  }
  sqlite3_stmt* stmt = nullptr;
  // The data is ?2 in both texts, so that one bind serves both.
  const char* sql = id == 0 ? "INSERT INTO wordlist(data) VALUES(?2)"
                            : "UPDATE wordlist SET data=?2 WHERE id=?1";
  int rc = sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr);
  if (rc != SQLITE_OK) return rc;
  if (id != 0) sqlite3_bind_int64(stmt, 1, id);
  sqlite3_bind_blob(stmt, 2, packed.data(), static_cast<int>(packed.size()),
                    SQLITE_STATIC);
  rc = sqlite3_step(stmt);
  sqlite3_finalize(stmt);
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

int IndexStore::NewWordListGeneration() {
  std::string sql = "INSERT OR REPLACE INTO settings VALUES('wordlist_generation'," +
                    std::to_string(NewGeneration()) + ")";
  return Exec(sql.c_str());
}

// Drops the word tables that parts may carry. ForEachFullTextWord then reads such a part's words
// from its full-text index instead. The incremental vacuum gives the freed pages back to the file
// system, which works because the parts are made with auto_vacuum=INCREMENTAL.
int IndexStore::DropPartWordLists() {
  for (int part = 1; part <= attached_; ++part) {
    std::string schema = "s" + std::to_string(part);
    if (!HasTable(schema, kPartWordsTable)) continue;
    std::string sql = "DROP TABLE " + schema + "." + kPartWordsTable +
                      "; PRAGMA " + schema + ".incremental_vacuum";
    int rc = Exec(sql.c_str());
    if (rc != SQLITE_OK) return rc;
  }
  return SQLITE_OK;
}

// False also when the schema cannot be read. The schema name becomes part of the SQL, so it must
// be one of the class's own, such as "s1".
bool IndexStore::HasTable(const std::string& schema, const char* table) {
  sqlite3_stmt* stmt = nullptr;
  std::string sql = "SELECT 1 FROM " + schema + ".sqlite_master WHERE type='table' AND name=?1";
  if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) return false;
  sqlite3_bind_text(stmt, 1, table, -1, SQLITE_STATIC);
  bool found = sqlite3_step(stmt) == SQLITE_ROW;
  sqlite3_finalize(stmt);
  return found;
}

// Writes the whole word list anew from the cheapest source at hand: the finished list of the
// maker, else the words kept by the create, else the full-text tables. The flush comes first, as
// it adds the last batch to the kept words and resets a maker that does not know them.
int IndexStore::RebuildWordList() {
  int rc = FlushWordFiles();
  pendingFiles_.Release();  // the job's last rows are written
  if (rc == SQLITE_OK) rc = Exec("DELETE FROM wordlist");
  const bool blocks = KeepsWordBlocks();
  if (rc == SQLITE_OK && blocks) rc = Exec("DELETE FROM wordgrams");
  if (listMaker_) {
    if (rc == SQLITE_OK) rc = StoreMadeWordList();
    ForgetCreatedWords();  // listed now
    if (rc == SQLITE_OK) rc = NewWordListGeneration();
    return rc;
  }
  // Collects, while the blocks are written, which grams occur in which block; used only for an
  // index in blocks.
  GramListBuilder grams(KeepsLongGrams());
  const size_t chunkBytes = blocks ? kBlockBytes : kChunkBytes;
  std::string chunk;
  auto writeChunk = [&]() {
    int result = WriteChunk(0, chunk);
    // The block's number is the row id just given, so it must be read before another insert runs
    // on this connection.
    if (result == SQLITE_OK && blocks) grams.Add(sqlite3_last_insert_rowid(db_), chunk);
    chunk.clear();
    return result;
  };
  auto add = [&](std::string_view word) {
    int result = SQLITE_OK;
    // The 1 is for the line feed. With blocks of 3800 bytes, a chunk of 3795 still takes a word of
    // 4 bytes, but one of 5 makes 3801 and starts the next chunk. A word longer than the limit
    // gets a chunk of its own, since an empty chunk is not written out.
    if (!chunk.empty() && chunk.size() + word.size() + 1 > chunkBytes) result = writeChunk();
    chunk += word;
    chunk += '\n';
    return result;
  };
  // Both sources give the words sorted and once each, which the chunks need: MergeWordList finds a
  // word's place by the first words of the chunks.
  if (rc == SQLITE_OK) rc = keepsCreatedWords_ ? ForEachCreatedWord(add) : ForEachFullTextWord(add);
  if (keepsCreatedWords_) ForgetCreatedWords();  // listed now
  // The last chunk is written here, as `add` writes one only when the next word does not fit. It
  // must be in the table before the gram lists are made, which read the blocks back.
  if (rc == SQLITE_OK && !chunk.empty()) rc = writeChunk();
  if (rc == SQLITE_OK && blocks) rc = WriteGramLists(&grams);
  if (rc == SQLITE_OK) rc = NewWordListGeneration();
  return rc;
}

// Hands out the kept words one by one until `add` fails. The views point into createdWords_, so
// `add` must copy what it keeps.
int IndexStore::ForEachCreatedWord(const std::function<int(std::string_view)>& add) {
  std::string_view words(createdWords_);
  int rc = SQLITE_OK;
  for (size_t pos = 0; rc == SQLITE_OK && pos < words.size();) {
    size_t end = words.find('\n', pos);
    if (end == std::string_view::npos) end = words.size();
    rc = add(words.substr(pos, end - pos));
    pos = end + 1;
  }
  return rc;
}

// Hands out each word of all the full-text tables once, in byte order, by merging one sorted
// cursor per part. The memory needed is one word per part, however many words there are.
int IndexStore::ForEachFullTextWord(const std::function<int(std::string_view)>& add) {
  int rc = SQLITE_OK;
  // One sorted cursor over the words of each part, merged on the fly.
  std::vector<sqlite3_stmt*> cursors;
  for (int part = 0; rc == SQLITE_OK && part <= attached_; ++part) {
    std::string schema = part == 0 ? "main" : "s" + std::to_string(part);
    std::string table = "temp.jobvocab" + std::to_string(part);
    std::string select = "SELECT term FROM " + table;
    if (part > 0 && HasTable(schema, kPartWordsTable)) {
      // Its words as listed when it was built: what a part holds then only
      // shrinks.
      select = "SELECT term FROM " + schema + "." + kPartWordsTable + " ORDER BY term";
    } else {
      // An fts5vocab table of type 'row' gives one row per word, in order. Only in temp may it
      // name the schema of its full-text table, and there it leaves the index files unchanged.
      std::string sql = "CREATE VIRTUAL TABLE " + table + " USING fts5vocab(" +
                        schema + ", 'fulltext', 'row')";
      rc = Exec(sql.c_str());
    }
    sqlite3_stmt* stmt = nullptr;
    if (rc == SQLITE_OK) rc = sqlite3_prepare_v2(db_, select.c_str(), -1, &stmt, nullptr);
    // Kept even when something failed, so that the loop at the end finalizes it.
    if (stmt != nullptr) cursors.push_back(stmt);
  }
  std::vector<std::string> current(cursors.size());
  std::vector<bool> live(cursors.size(), false);
  auto advance = [&](size_t k) {
    int step = sqlite3_step(cursors[k]);
    live[k] = step == SQLITE_ROW;
    if (live[k]) {
      const char* term = reinterpret_cast<const char*>(sqlite3_column_text(cursors[k], 0));
      // Copied, because the next step on this cursor makes the pointer invalid.
      current[k].assign(term ? term : "", static_cast<size_t>(sqlite3_column_bytes(cursors[k], 0)));
    } else if (step != SQLITE_DONE && rc == SQLITE_OK) {
      // An error would otherwise look like the end of this part and give a list that lacks words.
      // Setting `rc` ends the merge.
      rc = step;
    }
  };
  for (size_t k = 0; rc == SQLITE_OK && k < cursors.size(); ++k) advance(k);
  std::string last;
  bool any = false;
  while (rc == SQLITE_OK) {
    int pick = -1;
    for (size_t k = 0; k < cursors.size(); ++k) {
      // Takes the smallest word at hand. With parts holding "ant, bee" and "bee, cat" the picks
      // are ant, bee, bee, cat, and the second bee is passed over below.
      if (live[k] && (pick < 0 || current[k] < current[static_cast<size_t>(pick)])) {
        pick = static_cast<int>(k);
      }
    }
    if (pick < 0) break;
    // Copied before advance() overwrites it.
    std::string word = current[static_cast<size_t>(pick)];
    advance(static_cast<size_t>(pick));
    // `any` keeps the first word from being compared with the still empty `last`.
    if (any && word == last) continue;
    any = true;
    last = word;
    int added = add(word);
    if (rc == SQLITE_OK) rc = added;
  }
  // The cursors must go before the drops below, as a table that is being read cannot be dropped.
  for (sqlite3_stmt* stmt : cursors) sqlite3_finalize(stmt);
  for (int part = 0; part <= attached_; ++part) {
    Exec(("DROP TABLE IF EXISTS temp.jobvocab" + std::to_string(part)).c_str());
  }
  return rc;
}

// Writes the list that the maker has built from the kept words, waiting for it if needed. Both
// tables must be empty, since the rows get fixed keys.
int IndexStore::StoreMadeWordList() {
  const WordListMaker::Made& made = listMaker_->Wait();
  // The blocks get the numbers that appending them to the emptied table
  // would give, 1, 2, ...
  sqlite3_stmt* block = nullptr;
  int rc = sqlite3_prepare_v2(db_, "INSERT INTO wordlist(id, data) VALUES(?1, ?2)", -1, &block,
                              nullptr);
  for (size_t k = 0; rc == SQLITE_OK && k < made.blocks.size(); ++k) {
    rc = InsertKeyBlob(block, static_cast<int64_t>(k + 1), made.blocks[k].data(),
                       made.blocks[k].size());
  }
  sqlite3_finalize(block);
  if (rc != SQLITE_OK) return rc;
  sqlite3_stmt* gram = nullptr;
  rc = sqlite3_prepare_v2(db_, "INSERT INTO wordgrams VALUES(?1, ?2)", -1, &gram, nullptr);
  size_t begin = 0;
  for (size_t k = 0; rc == SQLITE_OK && k < made.grams.size(); ++k) {
    // All gram lists lie in one buffer and listEnds tells where each ends: with ends 4 and 9 the
    // first list is bytes 0 to 3 and the second bytes 4 to 8.
    rc = InsertKeyBlob(gram, static_cast<int64_t>(made.grams[k]), made.lists.data() + begin,
                       made.listEnds[k] - begin);
    begin = made.listEnds[k];
  }
  sqlite3_finalize(gram);
  return rc;
}

// Writes one row per gram with the blocks that hold it. The builder is given ReadChunk to fetch
// blocks again, so all of them must be in the table by now.
int IndexStore::WriteGramLists(GramListBuilder* grams) {
  sqlite3_stmt* write = nullptr;
  int rc = sqlite3_prepare_v2(db_, "INSERT INTO wordgrams VALUES(?1, ?2)", -1, &write, nullptr);
  if (rc != SQLITE_OK) return rc;
  // Rows in key order: appended pages.
  rc = grams->Write([this](int64_t id, std::string* block) { return ReadChunk(id, block); },
                    [write](Gram gram, const std::string& list) {
                      return InsertKeyBlob(write, static_cast<int64_t>(gram), list.data(),
                                           list.size());
                    },
                    SQLITE_CORRUPT);
  sqlite3_finalize(write);
  return rc;
}

namespace {

// Merges sorted new words into a chunk's sorted text; *added (may be null)
// receives the indexes of the words that the chunk did not hold.
template <typename Word>
std::string MergeWords(const std::string& old, const std::vector<Word>& fresh, size_t from,
                       size_t to, std::vector<size_t>* added = nullptr) {
  // Both inputs must be in byte order and `fresh` without repeats. Old "ant, cat" with new "bee,
  // cat" gives "ant, bee, cat", and *added receives 0, the place of bee in `fresh`; these places
  // count from the start of `fresh` and not from `from`.
  std::string merged;
  merged.reserve(old.size() + (to - from) * 10);
  size_t pos = 0, next = from;
  while (pos < old.size() || next < to) {
    size_t end = pos < old.size() ? old.find('\n', pos) : std::string::npos;
    // A last word without its line feed is still taken whole; the merged text gives it one.
    if (pos < old.size() && end == std::string::npos) end = old.size();
    int order;  // <0: the old word first, >0: the new one, 0: the same
    if (pos >= old.size()) {
      order = 1;
    } else if (next >= to) {
      order = -1;
    } else {
      order = old.compare(pos, end - pos, fresh[next]);
    }
    if (order <= 0) {
      merged.append(old, pos, end - pos);
      pos = end + 1;
      // A word found on both sides is written once, from the old text, and the new one is passed
      // over.
      if (order == 0) ++next;
    } else {
      if (added != nullptr) added->push_back(next);
      merged.append(fresh[next++]);
    }
    merged.push_back('\n');
  }
  return merged;
}

std::string FirstWord(const std::string& chunk) {
  return chunk.substr(0, chunk.find('\n'));
}

}  // namespace

// Adds the words of the files stored by an update to the existing list. Only chunks that gain a
// word are rewritten, in place, and the gram lists are extended to match. Words that no file holds
// any more are not removed here.
int IndexStore::MergeWordList(const std::vector<std::string>& added) {
  int flushed = FlushWordFiles();
  pendingFiles_.Release();  // the job's last rows are written
  if (flushed != SQLITE_OK) return flushed;
  std::vector<std::string> fresh(added);
  std::sort(fresh.begin(), fresh.end());
  fresh.erase(std::unique(fresh.begin(), fresh.end()), fresh.end());
  // With nothing to add the generation stays, so copies of the list that readers hold remain
  // valid.
  if (fresh.empty()) return SQLITE_OK;
  std::vector<int64_t> ids;
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(db_, "SELECT id FROM wordlist ORDER BY id", -1, &stmt, nullptr);
  if (rc != SQLITE_OK) return rc;
  while (sqlite3_step(stmt) == SQLITE_ROW) ids.push_back(sqlite3_column_int64(stmt, 0));
  sqlite3_finalize(stmt);
  if (ids.empty() && KeepsWordBlocks()) return RebuildWordList();  // a list in blocks
  if (ids.empty()) {
    // In the older, packed form the first words go into a single chunk, without gram lists.
    rc = WriteChunk(0, MergeWords(std::string(), fresh, 0, fresh.size()));
    return rc == SQLITE_OK ? NewWordListGeneration() : rc;
  }
  // Chunk j takes the new words below the first word of chunk j + 1.
  size_t next = 0;
  std::vector<std::pair<Gram, int64_t>> grams;
  std::vector<Gram> scratch;
  std::vector<size_t> gained;
  std::string text, following;
  // Each turn needs a chunk and the first word of the one after it. This reads the first; the loop
  // then reads one ahead, and the swap at its end saves reading any chunk twice.
  if (!ReadChunk(ids[0], &text)) return SQLITE_CORRUPT;
  for (size_t j = 0; j < ids.size() && next < fresh.size(); ++j) {
    bool last = j + 1 == ids.size();
    if (!last && !ReadChunk(ids[j + 1], &following)) return SQLITE_CORRUPT;
    size_t end = next;
    if (last) {
      // With chunks that begin at ant, cow and owl, the new words bee, dog and pig go to the
      // first, second and third. The last chunk has no upper bound and takes all that is left; a
      // word below ant goes into the first.
      end = fresh.size();
    } else {
      std::string bound = FirstWord(following);
      while (end < fresh.size() && fresh[end] < bound) ++end;
    }
    if (end > next) {
      // Most words of changed files are listed already: a chunk that
      // gains none is left as it is.
      gained.clear();
      std::string merged = MergeWords(text, fresh, next, end, &gained);
      if (!gained.empty()) rc = WriteChunk(ids[j], merged);
      if (rc != SQLITE_OK) return rc;
      // A block that grows keeps its number: the grams' lists only gain,
      // and only by the grams of the words it gained.
      for (size_t k : gained) {
        // Only an index in blocks has gram lists to extend.
        if (!KeepsWordBlocks()) break;
        scratch.clear();
        AppendWordGrams(fresh[k], KeepsLongGrams(), &scratch);
        for (Gram gram : scratch) grams.emplace_back(gram, ids[j]);
      }
      next = end;
    }
    text.swap(following);
  }
  // The blocks are written by now; their numbers are added to the gram lists in one pass, so that
  // a gram gained by several blocks has its row rewritten once.
  if (!grams.empty()) rc = AddGramBlocks(grams);
  if (rc != SQLITE_OK) return rc;
  return NewWordListGeneration();
}

// Reads one chunk or block as plain text. False stands alike for a missing row, a failed read and
// data of the wrong form; the callers treat each as damage.
bool IndexStore::ReadChunk(int64_t id, std::string* text) {
  if (Prepare(&selectBlock_, "SELECT data FROM wordlist WHERE id=?1") != SQLITE_OK) {
    return false;
  }
  sqlite3_bind_int64(selectBlock_, 1, id);
  bool ok = false;
  if (sqlite3_step(selectBlock_) == SQLITE_ROW) {
    const void* data = sqlite3_column_blob(selectBlock_, 0);
    size_t size = static_cast<size_t>(sqlite3_column_bytes(selectBlock_, 0));
    if (KeepsWordBlocks()) {
      // A block is whole words, each ended by its line feed.
      const char* bytes = static_cast<const char*>(data);
      // An empty or cut-off block is refused, as its last word could be half a word.
      ok = size > 0 && bytes[size - 1] == '\n';
      if (ok) text->assign(bytes, size);
    } else {
      ok = UnpackText(data, size, text);
    }
  }
  sqlite3_reset(selectBlock_);
  return ok;
}

bool IndexStore::ReadWordBlock(int64_t id, std::string* words) {
  return ReadChunk(id, words);
}

// Blocks are numbered from 1 without gaps and are not deleted singly, so the highest id is their
// count. On an empty table max() gives a row with null, which is read as 0.
bool IndexStore::WordBlockCount(int64_t* count) {
  sqlite3_stmt* stmt = nullptr;
  *count = 0;
  if (sqlite3_prepare_v2(db_, "SELECT max(id) FROM wordlist", -1, &stmt, nullptr) !=
      SQLITE_OK) {
    return false;
  }
  int rc = sqlite3_step(stmt);
  if (rc == SQLITE_ROW) *count = sqlite3_column_int64(stmt, 0);
  sqlite3_finalize(stmt);
  return rc == SQLITE_ROW;
}

bool IndexStore::GramBlocks(Gram gram, std::vector<int64_t>* blocks) {
  blocks->clear();
  if (Prepare(&selectGram_, "SELECT blocks FROM wordgrams WHERE gram=?1") != SQLITE_OK) {
    return false;
  }
  sqlite3_bind_int64(selectGram_, 1, gram);
  int rc = sqlite3_step(selectGram_);
  // No row means that no listed word holds the gram: a success with an empty list. Only a failed
  // read or a list that does not decode gives false.
  bool ok = rc == SQLITE_DONE;
  if (rc == SQLITE_ROW) {
    ok = DecodeBlockNumbers(sqlite3_column_blob(selectGram_, 0),
                            static_cast<size_t>(sqlite3_column_bytes(selectGram_, 0)), blocks);
  }
  sqlite3_reset(selectGram_);
  return ok;
}

// Adds block numbers to the stored lists of their grams. A list is stored as steps from number to
// number, so a number cannot be put in the middle; each list is decoded, merged and written again.
int IndexStore::AddGramBlocks(const std::vector<std::pair<Gram, int64_t>>& added) {
  std::vector<std::pair<Gram, int64_t>> pairs(added);
  std::sort(pairs.begin(), pairs.end());
  // One block yields the same pair repeatedly when several of its new words share a gram.
  pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
  sqlite3_stmt* write = nullptr;
  int rc = sqlite3_prepare_v2(db_, "INSERT OR REPLACE INTO wordgrams VALUES(?1, ?2)", -1,
                              &write, nullptr);
  std::vector<int64_t> blocks, merged;
  for (size_t i = 0; rc == SQLITE_OK && i < pairs.size();) {
    Gram gram = pairs[i].first;
    if (!GramBlocks(gram, &blocks)) {
      // Going on would replace the stored list with the new numbers alone, and searches would miss
      // the words in the blocks it named.
      rc = SQLITE_CORRUPT;
      break;
    }
    merged.clear();
    size_t k = 0;
    // Merges the two sorted lists: stored 2, 5, 9 and new 5, 7 give 2, 5, 7, 9. An equal number is
    // taken from the new ones and skipped in the stored ones.
    for (; i < pairs.size() && pairs[i].first == gram; ++i) {
      while (k < blocks.size() && blocks[k] < pairs[i].second) merged.push_back(blocks[k++]);
      if (k < blocks.size() && blocks[k] == pairs[i].second) ++k;
      merged.push_back(pairs[i].second);
    }
    // What the stored list has above the last new number, 9 in the example, is added as it is.
    merged.insert(merged.end(), blocks.begin() + static_cast<std::ptrdiff_t>(k), blocks.end());
    std::string list;
    int64_t previous = 0;
    for (int64_t block : merged) {
      AppendBlockNumber(previous, block, &list);
      previous = block;
    }
    sqlite3_bind_int64(write, 1, gram);
    sqlite3_bind_blob(write, 2, list.data(), static_cast<int>(list.size()), SQLITE_STATIC);
    rc = sqlite3_step(write);
    rc = rc == SQLITE_DONE ? SQLITE_OK : rc;
    sqlite3_reset(write);
  }
  sqlite3_finalize(write);
  return rc;
}

// Reads the whole list into one string, with the generation it belongs to. Chunks in id order are
// also in word order, so joining them gives a sorted list. On false *list may hold the chunks read
// so far and must not be used.
bool IndexStore::LoadWordList(std::string* list, int64_t* generation) {
  list->clear();
  *generation = WordListGeneration();
  // 0 stands for an index without a word list, or one whose number could not be read.
  if (*generation == 0) return false;
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db_, "SELECT data FROM wordlist ORDER BY id", -1, &stmt,
                         nullptr) != SQLITE_OK) {
    return false;
  }
  bool ok = true;
  std::string chunk;
  int rc;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    const void* data = sqlite3_column_blob(stmt, 0);
    size_t size = static_cast<size_t>(sqlite3_column_bytes(stmt, 0));
    if (KeepsWordBlocks()) {
      if (size == 0 || static_cast<const char*>(data)[size - 1] != '\n') {
        ok = false;
        break;
      }
      list->append(static_cast<const char*>(data), size);
      continue;
    }
    if (!UnpackText(data, size, &chunk)) {
      ok = false;
      break;
    }
    list->append(chunk);
  }
  sqlite3_finalize(stmt);
  return ok && (rc == SQLITE_DONE || rc == SQLITE_ROW);
}

// Counts the unused pages in the main database's file. A failed read also gives 0, which looks
// like nothing to give back.
int64_t IndexStore::FreePages() {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db_, "PRAGMA freelist_count", -1, &stmt, nullptr) != SQLITE_OK) {
    return 0;
  }
  int64_t pages = sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int64(stmt, 0) : 0;
  sqlite3_finalize(stmt);
  return pages;
}

int64_t IndexStore::WordListGeneration() {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db_, "SELECT value FROM settings WHERE key='wordlist_generation'",
                         -1, &stmt, nullptr) != SQLITE_OK) {
    return 0;
  }
  int64_t generation = 0;
  if (sqlite3_step(stmt) == SQLITE_ROW) generation = sqlite3_column_int64(stmt, 0);
  sqlite3_finalize(stmt);
  return generation;
}

int IndexStore::Finish() {
  // Ends the journal_mode=OFF that Create set, so that later writes on this connection can be
  // rolled back. The journal mode cannot change inside a transaction, so the caller's must be
  // ended.
  return Exec("PRAGMA journal_mode=DELETE;");
}

void IndexStore::ReturnToRollbackJournal() {
  // No waiting: leaving a write-ahead log needs the database alone, and if another connection is
  // there the change fails at once and the log stays for now. The zero timeout stays in force for
  // later calls on this store.
  sqlite3_busy_timeout(db_, 0);
  Exec("PRAGMA journal_mode=DELETE;");
}

}  // namespace dtss

namespace dtss {
namespace {

// A create keeps its words while they take at most this much memory: about
// a million and a half words of ten bytes.
constexpr size_t kMostCreatedWordBytes = 16u << 20;

}  // namespace

// Gathers the files of each word in memory and writes them out only once the batch is big enough,
// so that a word found in many files costs one write per batch and not one per file. Files must
// come in rising id order, since the lists are built by appending.
int IndexStore::AddWordFiles(int64_t id, const std::string& text, CountedWords* counts) {
  CountedWords counted;
  if (counts == nullptr) {
    WordCounter().Count(text, fold_, &counted);
    counts = &counted;
  }
  pendingFiles_.Add(id, std::move(*counts));
  // The lowest id in the batch. It also tells that a batch exists, and RemoveWordFiles uses it to
  // see whether a file may still be in memory only.
  if (pendingFirst_ == 0) pendingFirst_ = id;
  if (!pendingFiles_.HoldsAtLeast(batchBytes_)) return SQLITE_OK;
  // A create puts the batch aside in its scratch file for one merge at the end; an update writes
  // it to the table directly.
  return setAside_ ? SetAsideWordFiles() : FlushWordFiles();
}

// Writes the gathered batch to the set-aside file as one run sorted by word. WriteGatheredRows
// later merges the runs.
int IndexStore::SetAsideWordFiles() {
  if (pendingFirst_ == 0) return SQLITE_OK;
  pendingFirst_ = 0;
  const WordFilesGatherer::Gathered& gathered = pendingFiles_.Wait();
  const std::vector<uint32_t>& order = pendingFiles_.WordOrder();
  int rc = SQLITE_OK;
  for (uint32_t k : order) {
    const WordFilesGatherer::Files& wordFiles = gathered.words[k].files;
    rc = setAside_->Add(gathered.Text(gathered.words[k]), wordFiles.first, wordFiles.list);
    if (rc != SQLITE_OK) break;
  }
  if (rc == SQLITE_OK) rc = setAside_->EndBatch();
  // This must come before the Clear below, as the words are read from the batch's own memory.
  if (rc == SQLITE_OK && keepsCreatedWords_) KeepCreatedWords(gathered, order);
  pendingFiles_.Clear();  // also after a failure: the job fails
  return rc;
}

int IndexStore::FlushWordFiles() { return WriteGatheredRows(false); }

// For the last flush of a job: with all words known, the word list can be made while the rows are
// still being written.
int IndexStore::FlushLastWordFiles() { return WriteGatheredRows(true); }

// A create that has set batches aside merges them into the table; otherwise the one batch in
// memory is written directly, which is also the way of a create small enough to fill no batch.
int IndexStore::WriteGatheredRows(bool beginList) {
  if (setAside_ && !setAside_->empty()) {
    // The batches set aside and the last one go into the table together,
    // each row once, in key order.
    int rc = SetAsideWordFiles();
    if (rc != SQLITE_OK) return rc;
    // Only now are the words of the last batch among those kept, so the list must not be started
    // earlier.
    if (beginList) {
      pendingFiles_.Release();  // every row is set aside: its room goes to the list
      BeginCreatedWordList();
    }
    return setAside_->Merge(
        [this](const std::string& word, int64_t first, const std::string& list) {
          return WriteWordFilesRow(word, first, list);
        });
  }
  if (pendingFirst_ == 0) return SQLITE_OK;
  pendingFirst_ = 0;
  const WordFilesGatherer::Gathered& gathered = pendingFiles_.Wait();
  // In word order, so that the writes walk the table once.
  const std::vector<uint32_t>& order = pendingFiles_.WordOrder();
  // The words are kept before the rows are written (a failed write fails
  // the job), so that the list can be made meanwhile.
  if (keepsCreatedWords_) KeepCreatedWords(gathered, order);
  if (beginList) BeginCreatedWordList();
  int rc = WriteWordFiles(gathered, order);
  pendingFiles_.Clear();  // also after a failure: the job fails
  return rc;
}

void IndexStore::BeginCreatedWordList() {
  // Does nothing when the words were not kept to the end, when this index has no blocks, or when a
  // maker is at work. The maker reads createdWords_ while it runs, so whoever changes that string
  // has to reset the maker first.
  if (!keepsCreatedWords_ || !KeepsWordBlocks() || listMaker_) return;
  listMaker_ = std::make_unique<WordListMaker>(createdWords_, kBlockBytes, KeepsLongGrams());
}

void IndexStore::KeepCreatedWords(const WordFilesGatherer::Gathered& gathered,
                                  const std::vector<uint32_t>& order) {
  listMaker_.reset();  // it reads the words being changed
  std::vector<std::string_view> words;
  words.reserve(order.size());
  for (uint32_t k : order) words.push_back(gathered.Text(gathered.words[k]));
  // The views point into the batch; the merge copies the words, so nothing here depends on the
  // batch once it is cleared.
  createdWords_ = MergeWords(createdWords_, words, 0, words.size());
  // Above 16 MiB (16777216 bytes) the words are given up, and RebuildWordList reads them from the
  // full-text tables instead.
  if (createdWords_.size() > kMostCreatedWordBytes) ForgetCreatedWords();
}

void IndexStore::ForgetCreatedWords() {
  // The maker goes before the words it reads.
  listMaker_.reset();
  keepsCreatedWords_ = false;
  // Swapping with an empty string gives the memory back, where clear() would keep it. Nothing
  // turns keepsCreatedWords_ on again for this store.
  std::string().swap(createdWords_);
}

// Writes one batch to the wordfiles table, word by word in key order.
int IndexStore::WriteWordFiles(const WordFilesGatherer::Gathered& gathered,
                               const std::vector<uint32_t>& order) {
  // A create writes each word's files of each write in rows of their own
  // (its ids rise from write to write), without reading the rows before:
  // a word gets a few more rows, the create no read of them. Otherwise the
  // word's last row takes the new files while it has room.
  sqlite3_stmt* any = nullptr;
  int rc = sqlite3_prepare_v2(db_, "SELECT 1 FROM wordfiles LIMIT 1", -1, &any, nullptr);
  if (rc != SQLITE_OK) return rc;
  rc = sqlite3_step(any);
  sqlite3_finalize(any);
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) return rc;
  // An empty table is treated like a create: there are no older rows to extend, so the lookup for
  // every word is spared.
  const bool none = freshWordFiles_ || rc == SQLITE_DONE;
  FileHits files;
  for (uint32_t k : order) {
    const std::string_view word = gathered.Text(gathered.words[k]);
    const WordFilesGatherer::Files& wordFiles = gathered.words[k].files;
    // A list within the row limit can be stored as gathered. A longer one is decoded and split
    // below.
    if (none && wordFiles.list.size() <= kWordFilesRowBytes) {
      // Already in the form of a row.
      rc = WriteWordFilesRow(word, wordFiles.first, wordFiles.list);
    } else {
      files.clear();
      if (!DecodeFileHits(wordFiles.list.data(), wordFiles.list.size(), wordFiles.first,
                          &files)) {
        return SQLITE_CORRUPT;
      }
      rc = AppendWordFiles(word, files, none);
    }
    if (rc != SQLITE_OK) return rc;
  }
  return SQLITE_OK;
}

// Adds files to a word. `added` must not be empty, and its ids must lie above those the word
// already has. With `none` there are no rows to look at; otherwise the last row is filled up
// before new rows are begun.
int IndexStore::AppendWordFiles(std::string_view word, const FileHits& added, bool none) {
  if (none) {
    for (const auto& row : SplitFileHits(added)) {
      int rc = WriteWordFilesRow(word, row.first, row.second);
      if (rc != SQLITE_OK) return rc;
    }
    return SQLITE_OK;
  }
  // The new files go after those of the word's last row while it has
  // room, as they are: only its last id is needed.
  FileHits files;
  std::string list;
  int64_t first = 0, previous = 0;
  // No id is above INT64_MAX, so this finds the row with the highest first file, the word's last.
  int rc = ReadWordFilesRowAt(word, INT64_MAX, &first, &list);
  if (rc == SQLITE_ROW && list.size() < kWordFilesRowBytes) {
    if (!DecodeFileHits(list.data(), list.size(), first, &files) || files.empty() ||
        files.back().first >= added.front().first) {
      return SQLITE_CORRUPT;
    }
    previous = files.back().first;
  } else if (rc == SQLITE_ROW || rc == SQLITE_DONE) {
    // The last row is full or there is none. The empty list makes the loop open a new row at the
    // first new file.
    list.clear();
  } else {
    return rc;
  }
  for (const auto& file : added) {
    // Say the last row holds 10 and 14 and 20 and 21 are added: 20 is coded against 14. If the row
    // is then full, it is written under key 10, and 21 opens a row under key 21, coded against
    // itself. The size is tested before an entry is added, so a row may pass the limit by one
    // entry.
    if (list.empty() || list.size() >= kWordFilesRowBytes) {
      if (!list.empty()) {
        rc = WriteWordFilesRow(word, first, list);
        if (rc != SQLITE_OK) return rc;
      }
      list.clear();
      first = previous = file.first;
    }
    AppendFileHits(previous, file.first, file.second, &list);
    previous = file.first;
  }
  return WriteWordFilesRow(word, first, list);
}

// Takes one file out of the rows of every word in its text. The text must be the one that was
// stored and fold_ the same, or other words would be looked up.
int IndexStore::RemoveWordFiles(int64_t id, const std::string& text) {
  // A file stored by this job may still be among the gathered rows.
  if (pendingFirst_ != 0 && id >= pendingFirst_) {
    // Written out first, because the search below looks only in the table.
    int rc = FlushWordFiles();
    if (rc != SQLITE_OK) return rc;
  }
  FileHits files;
  for (const auto& counted : CountWords(text, fold_)) {
    const std::string& word = counted.first;
    files.clear();
    int64_t first = 0;
    std::string list;
    // The rows of a word cover separate, rising ranges of ids, so only the last row that begins at
    // or before `id` can hold it: with rows beginning at 1, 40 and 90, file 57 can only be in the
    // one at 40.
    int rc = ReadWordFilesRowAt(word, id, &first, &list);
    if (rc == SQLITE_ROW) {
      rc = DecodeFileHits(list.data(), list.size(), first, &files) ? SQLITE_OK : SQLITE_CORRUPT;
    } else if (rc == SQLITE_DONE) {
      rc = SQLITE_OK;
    }
    if (rc != SQLITE_OK) return rc;
    auto at = std::find_if(files.begin(), files.end(),
                           [id](const auto& f) { return f.first == id; });
    if (at == files.end()) {
      // Nothing has to be taken out then, so the file can still be removed.
      DebugLog("file %lld is not among the files of a word it holds",
               static_cast<long long>(id));
      continue;
    }
    // In a row of 40, 57 and 61, taking out 57 rewrites the row under key 40. Taking out 40
    // changes its first file, so the row at 40 is deleted and one at 57 is written. If no file is
    // left, the row is only deleted.
    files.erase(at);
    // A row keeps its key while its first file stays.
    if (files.empty() || files.front().first != first) rc = DeleteWordFilesRow(word, first);
    if (rc == SQLITE_OK && !files.empty()) {
      std::string list;
      // Each entry is coded against the file before it, so the list is coded anew from its first
      // file on.
      int64_t previous = files.front().first;
      for (const auto& f : files) {
        AppendFileHits(previous, f.first, f.second, &list);
        previous = f.first;
      }
      rc = WriteWordFilesRow(word, files.front().first, list);
    }
    if (rc != SQLITE_OK) return rc;
  }
  return SQLITE_OK;
}

// Finds the word's row with the highest first file not above `at`. The result is the step's own:
// SQLITE_ROW with *first and *list set, SQLITE_DONE when there is none, else an error; it is not
// SQLITE_OK on success.
int IndexStore::ReadWordFilesRowAt(std::string_view word, int64_t at, int64_t* first,
                                   std::string* list) {
  int rc = Prepare(&selectWordFilesAt_,
                   "SELECT first, list FROM wordfiles WHERE word=?1 AND first<=?2"
                   " ORDER BY first DESC LIMIT 1");
  if (rc != SQLITE_OK) return rc;
  sqlite3_bind_text(selectWordFilesAt_, 1, word.data(), static_cast<int>(word.size()),
                    SQLITE_STATIC);
  sqlite3_bind_int64(selectWordFilesAt_, 2, at);
  rc = sqlite3_step(selectWordFilesAt_);
  if (rc == SQLITE_ROW) {
    *first = sqlite3_column_int64(selectWordFilesAt_, 0);
    // SQLite gives a null pointer for an empty blob, which must not reach assign().
    const char* data = static_cast<const char*>(sqlite3_column_blob(selectWordFilesAt_, 1));
    list->assign(data != nullptr ? data : "",
                 static_cast<size_t>(sqlite3_column_bytes(selectWordFilesAt_, 1)));
  }
  sqlite3_reset(selectWordFilesAt_);
  return rc;
}

int IndexStore::WriteWordFilesRow(std::string_view word, int64_t first,
                                  const std::string& list) {
  // OR REPLACE lets a row that has grown or shrunk be written back under its own key.
  int rc = Prepare(&writeWordFiles_,
                   "INSERT OR REPLACE INTO wordfiles(word, first, list) VALUES(?1, ?2, ?3)");
  if (rc != SQLITE_OK) return rc;
  sqlite3_bind_text(writeWordFiles_, 1, word.data(), static_cast<int>(word.size()),
                    SQLITE_STATIC);
  sqlite3_bind_int64(writeWordFiles_, 2, first);
  sqlite3_bind_blob(writeWordFiles_, 3, list.data(), static_cast<int>(list.size()),
                    SQLITE_STATIC);
  rc = sqlite3_step(writeWordFiles_);
  sqlite3_reset(writeWordFiles_);
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// Deleting a row that is not there also counts as success.
int IndexStore::DeleteWordFilesRow(const std::string& word, int64_t first) {
  int rc = Prepare(&deleteWordFiles_, "DELETE FROM wordfiles WHERE word=?1 AND first=?2");
  if (rc != SQLITE_OK) return rc;
  sqlite3_bind_text(deleteWordFiles_, 1, word.data(), static_cast<int>(word.size()),
                    SQLITE_STATIC);
  sqlite3_bind_int64(deleteWordFiles_, 2, first);
  rc = sqlite3_step(deleteWordFiles_);
  sqlite3_reset(deleteWordFiles_);
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// Appends the files of one word in rising order; *out is not cleared. A word without rows gives
// true and adds nothing. On false the files of the rows before the bad one may already be in *out.
bool IndexStore::WordFiles(const std::string& word, FileHits* out) {
  if (Prepare(&selectWordFiles_,
              "SELECT first, list FROM wordfiles WHERE word=?1 ORDER BY first") != SQLITE_OK) {
    return false;
  }
  sqlite3_bind_text(selectWordFiles_, 1, word.data(), static_cast<int>(word.size()),
                    SQLITE_STATIC);
  bool ok = true;
  int64_t after = 0;
  int rc = SQLITE_DONE;
  while (ok && (rc = sqlite3_step(selectWordFiles_)) == SQLITE_ROW) {
    ok = AppendRowFiles(selectWordFiles_, 0, &after, out);
  }
  // The loop also ends on a failed step, and without this a half-read word would pass for a
  // complete one.
  if (ok && rc != SQLITE_DONE) ok = false;
  sqlite3_reset(selectWordFiles_);
  return ok;
}

// Appends the files of the words that begin with `prefix` and that `keep` accepts. The files rise
// within each word only, so over several words *out is not sorted and can hold a file more than
// once.
bool IndexStore::PrefixWordFiles(const std::string& prefix,
                                 const std::function<bool(const std::string&)>& keep,
                                 FileHits* out) {
  if (Prepare(&selectPrefixFiles_,
              "SELECT word, first, list FROM wordfiles WHERE word>=?1 ORDER BY word, first") !=
      SQLITE_OK) {
    return false;
  }
  sqlite3_bind_text(selectPrefixFiles_, 1, prefix.data(), static_cast<int>(prefix.size()),
                    SQLITE_STATIC);
  bool ok = true, kept = false;
  std::string word;
  int64_t after = 0;
  int rc = SQLITE_DONE;
  while (ok && (rc = sqlite3_step(selectPrefixFiles_)) == SQLITE_ROW) {
    const char* text = reinterpret_cast<const char*>(sqlite3_column_text(selectPrefixFiles_, 0));
    size_t size = static_cast<size_t>(sqlite3_column_bytes(selectPrefixFiles_, 0));
    // In byte order the words with a common prefix stand together: for "car" the rows of car,
    // carbon and cart are read, and case ends the walk.
    if (text == nullptr || size < prefix.size() ||
        std::memcmp(text, prefix.data(), prefix.size()) != 0) {
      rc = SQLITE_DONE;  // past the words with the prefix
      break;
    }
    // A new word begins. `keep` is asked once per word, however many rows it has, and `after`
    // starts again, as each word's ids begin afresh.
    if (word.size() != size || std::memcmp(word.data(), text, size) != 0) {
      word.assign(text, size);
      kept = keep(word);
      after = 0;
    }
    // The rows of a refused word are stepped over without being decoded.
    if (kept) ok = AppendRowFiles(selectPrefixFiles_, 1, &after, out);
  }
  if (ok && rc != SQLITE_DONE) ok = false;
  sqlite3_reset(selectPrefixFiles_);
  return ok;
}

}  // namespace dtss
