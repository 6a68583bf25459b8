#include "registry_store.h"

#include <errno.h>
#include <pthread.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <vector>

#include "posix_error.h"
#include "win32/errors.h"
#include "win32/registry.h"

namespace win32 {
namespace {

// A writer waits this long for another process's transaction to end.
constexpr int kBusyTimeoutMs = 10000;
constexpr int kRetryDelayMs = 5;

// Layout version kept in the database header (PRAGMA user_version).
constexpr int kLayoutVersion = 1;

constexpr mode_t kFolderMode = 0700;

// SQLite keeps a count of the memory it holds under one lock for the whole
// process; the engine's index jobs store words on several threads at once,
// and nothing reads the count. A host that starts the engine usually opens
// the store first, so the count is turned off here before SQLite starts
// (where SQLite has started already, this changes nothing).
void SetUpSqliteProcess() {
  static std::once_flag once;
  std::call_once(once, [] { sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
}

const char* const kSchema =
    "CREATE TABLE IF NOT EXISTS keys("
    "  id INTEGER PRIMARY KEY AUTOINCREMENT,"
    "  parent INTEGER NOT NULL,"
    "  name TEXT NOT NULL COLLATE NOCASE,"
    "  UNIQUE(parent, name));"
    "CREATE TABLE IF NOT EXISTS key_values("
    "  key_id INTEGER NOT NULL,"
    "  name TEXT NOT NULL COLLATE NOCASE,"
    "  type INTEGER NOT NULL,"
    "  data BLOB NOT NULL,"
    "  PRIMARY KEY(key_id, name)) WITHOUT ROWID;"
    "INSERT OR IGNORE INTO keys(id, parent, name) VALUES"
    "  (1, 0, 'HKEY_CLASSES_ROOT'), (2, 0, 'HKEY_CURRENT_USER'),"
    "  (3, 0, 'HKEY_LOCAL_MACHINE');"
    "PRAGMA user_version = 1;";

// Indexed by RegistryStore::Statement.
const char* const kStatementSql[] = {
    "BEGIN",
    "BEGIN IMMEDIATE",
    "COMMIT",
    "ROLLBACK",
    "SELECT id FROM keys WHERE parent = ?1 AND name = ?2",
    "INSERT INTO keys(parent, name) VALUES(?1, ?2)",
    "SELECT 1 FROM keys WHERE id = ?1",
    "SELECT 1 FROM keys WHERE parent = ?1 LIMIT 1",
    "DELETE FROM keys WHERE id = ?1",
    "DELETE FROM key_values WHERE key_id = ?1",
    "SELECT type, data FROM key_values WHERE key_id = ?1 AND name = ?2",
    // An existing value keeps the spelling of its name, as on Windows.
    ("INSERT INTO key_values(key_id, name, type, data) VALUES(?1, ?2, ?3, ?4)"
     "  ON CONFLICT(key_id, name) DO UPDATE SET type = excluded.type, data = excluded.data"),
    "DELETE FROM key_values WHERE key_id = ?1 AND name = ?2",
    "SELECT name FROM keys WHERE parent = ?1 ORDER BY name LIMIT 1 OFFSET ?2",
};

// Names every table and column that the statements use: it prepares only
// in a store of this layout.
const char* const kLayoutCheckSql =
    "SELECT keys.id, keys.parent, keys.name, key_values.key_id, key_values.name, "
    "key_values.type, key_values.data FROM keys, key_values WHERE 0";

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Splits a key path at '\\' and at '/' (the platform's path separator, with
// which the library builds key paths); empty components are skipped.
std::vector<std::string> SplitKeyPath(const char* sub_path) {
  std::vector<std::string> parts;
  if (sub_path == nullptr) return parts;
  const char* p = sub_path;
  while (*p != '\0') {
    while (IsSeparator(*p)) ++p;
    const char* start = p;
    while (*p != '\0' && !IsSeparator(*p)) ++p;
    if (p != start) parts.emplace_back(start, p);
  }
  return parts;
}

// Why a store could not be opened. SQLite's own errno may come from a later
// fallback attempt, so the rights to the file, or to its folder when the file
// is missing, are checked here.
LSTATUS ErrorFromCantOpen(const std::string& path) {
  if (access(path.c_str(), F_OK) == 0) {
    return access(path.c_str(), R_OK | W_OK) == 0 ? ERROR_REGISTRY_IO_FAILED : ERROR_ACCESS_DENIED;
  }
  size_t slash = path.rfind('/');
  std::string folder = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
  struct stat info;
  if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return ERROR_PATH_NOT_FOUND;
  return access(folder.c_str(), W_OK | X_OK) == 0 ? ERROR_REGISTRY_IO_FAILED : ERROR_ACCESS_DENIED;
}

LSTATUS ErrorFromSqliteCode(int rc, const std::string& path) {
  switch (rc & 0xff) {
    case SQLITE_OK:
    case SQLITE_ROW:
    case SQLITE_DONE: return ERROR_SUCCESS;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_FORMAT: return ERROR_REGISTRY_CORRUPT;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH: return ERROR_ACCESS_DENIED;
    case SQLITE_CANTOPEN: return ErrorFromCantOpen(path);
    case SQLITE_NOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case SQLITE_FULL: return ERROR_DISK_FULL;
    case SQLITE_TOOBIG: return ERROR_INVALID_PARAMETER;
    default: return ERROR_REGISTRY_IO_FAILED;
  }
}

// Creates the missing folders of the store's parent path.
LSTATUS MakeParentFolders(const std::string& path) {
  size_t slash = path.find('/', 1);
  while (slash != std::string::npos) {
    std::string folder = path.substr(0, slash);
    if (mkdir(folder.c_str(), kFolderMode) != 0 && errno != EEXIST) {
      return static_cast<LSTATUS>(Win32ErrorFromErrno(errno));
    }
    slash = path.find('/', slash + 1);
  }
  return ERROR_SUCCESS;
}

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] != '\0') return home;
  struct passwd entry;
  struct passwd* found = nullptr;
  char buffer[4096];
  if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr) {
    return found->pw_dir;
  }
  return std::string();
}

// Resets a statement and drops its bindings when a use ends, so that no
// binding outlives the caller's buffer it points to.
class StatementUse {
 public:
  explicit StatementUse(sqlite3_stmt* statement) : statement_(statement) {}
  ~StatementUse() {
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
  }
  StatementUse(const StatementUse&) = delete;
  StatementUse& operator=(const StatementUse&) = delete;

 private:
  sqlite3_stmt* statement_;
};

// Binds key id `key` to parameter 1 of a value statement and value `name`
// (null: the key's default value, "") to parameter 2. The name is not
// copied: the caller's text must outlive the statement's use.
void BindValue(sqlite3_stmt* s, RegistryKeyId key, const char* name) {
  sqlite3_bind_int64(s, 1, key);
  sqlite3_bind_text(s, 2, name == nullptr ? "" : name, -1, SQLITE_STATIC);
}

// The calling process's id, kept so that the check on every call costs no
// system call; a fork handler clears it in the child.
std::atomic<pid_t> cached_pid{0};

void ForgetPidInChild() { cached_pid.store(0, std::memory_order_relaxed); }

pid_t CurrentPid() {
  static const bool registered = pthread_atfork(nullptr, nullptr, ForgetPidInChild) == 0;
  pid_t pid = cached_pid.load(std::memory_order_relaxed);
  if (pid == 0 || !registered) {
    pid = getpid();
    cached_pid.store(pid, std::memory_order_relaxed);
  }
  return pid;
}

struct StoreCache {
  std::mutex mutex;
  pid_t pid = 0;
  std::map<std::string, std::shared_ptr<RegistryStore>> stores;
  // Stores inherited across fork: never used and never closed by this
  // process, only kept, so that their memory stays held rather than lost.
  std::vector<std::shared_ptr<RegistryStore>> inherited;
};

StoreCache& Cache() {
  // Never destroyed: keys still open at exit may outlive static destruction.
  static StoreCache* cache = new StoreCache;
  return *cache;
}

// As the process ends, each store that it opened folds its write-ahead log
// back into the database file. The connections are never closed (keys
// still open at exit may use them), so the fold-in that SQLite makes at
// the close of a store's last connection never happens: the log would
// keep every change since the store was made, and the first process to
// open the store after would read all of it again to rebuild its index.
struct FoldLogsAtExit {
  ~FoldLogsAtExit() {
    StoreCache& cache = Cache();
    std::unique_lock<std::mutex> lock(cache.mutex, std::try_to_lock);
    if (!lock.owns_lock() || cache.pid != CurrentPid()) return;
    for (auto& entry : cache.stores) entry.second->FoldLogIn();
  }
};

}  // namespace

RegistryStore::RegistryStore(std::string path, sqlite3* db)
    : path_(std::move(path)), db_(db), owner_pid_(CurrentPid()) {}

RegistryStore::~RegistryStore() {
  // A connection inherited across fork belongs to the parent: closing it here
  // could checkpoint or unlock behind the parent's back, so it is left alone.
  if (!OwnedByThisProcess()) return;
  for (sqlite3_stmt* statement : statements_) sqlite3_finalize(statement);
  sqlite3_close(db_);
}

bool RegistryStore::OwnedByThisProcess() const { return owner_pid_ == CurrentPid(); }

std::string RegistryStore::DefaultPath() {
  const char* named = std::getenv("IDXLIB_REGISTRY");
  if (named != nullptr && named[0] != '\0') return named;
  const char* config = std::getenv("XDG_CONFIG_HOME");
  // Relative XDG folders are invalid and ignored.
  if (config != nullptr && config[0] == '/') return std::string(config) + "/idxlib/registry.db";
  std::string home = HomeFolder();
  if (home.empty()) return home;
  return home + "/.config/idxlib/registry.db";
}

std::shared_ptr<RegistryStore> RegistryStore::Open(const std::string& path, LSTATUS* status) {
  StoreCache& cache = Cache();
  std::lock_guard<std::mutex> lock(cache.mutex);
  pid_t pid = CurrentPid();
  if (cache.pid != pid) {
    // Stores inherited across fork are set aside: their destructors would
    // leave the parent's connections alone anyway, and the memory of those
    // connections is still the process's own.
    for (auto& entry : cache.stores) cache.inherited.push_back(std::move(entry.second));
    cache.stores.clear();
    cache.pid = pid;
  }
  auto found = cache.stores.find(path);
  if (found != cache.stores.end()) {
    *status = ERROR_SUCCESS;
    return found->second;
  }
  if (path.empty()) {
    *status = ERROR_PATH_NOT_FOUND;
    return nullptr;
  }
  // Only a regular file can hold a store; a FIFO or a device could block
  // the first read for ever.
  struct stat info;
  const bool there = stat(path.c_str(), &info) == 0;
  if (there && !S_ISREG(info.st_mode)) {
    *status = S_ISDIR(info.st_mode) ? ERROR_ACCESS_DENIED : ERROR_REGISTRY_IO_FAILED;
    return nullptr;
  }
  // A store that is there has its folders.
  *status = there ? ERROR_SUCCESS : MakeParentFolders(path);
  if (*status != ERROR_SUCCESS) return nullptr;

  SetUpSqliteProcess();
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(
      path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (db == nullptr) {
    *status = ERROR_NOT_ENOUGH_MEMORY;
    return nullptr;
  }
  if (rc != SQLITE_OK) {
    *status = ErrorFromSqliteCode(rc, path);
    sqlite3_close(db);
    return nullptr;
  }
  std::shared_ptr<RegistryStore> store(new (std::nothrow) RegistryStore(path, db));
  if (!store) {
    sqlite3_close(db);
    *status = ERROR_NOT_ENOUGH_MEMORY;
    return nullptr;
  }
  *status = store->Prepare();
  if (*status != ERROR_SUCCESS) return nullptr;
  static FoldLogsAtExit fold_logs_at_exit;
  cache.stores[path] = store;
  return store;
}

void RegistryStore::FoldLogIn() {
  std::unique_lock<std::mutex> lock(mutex_, std::try_to_lock);
  if (!lock.owns_lock() || !OwnedByThisProcess() || !sqlite3_get_autocommit(db_)) return;
  struct stat log;
  if (stat((path_ + "-wal").c_str(), &log) != 0 || log.st_size == 0) return;
  sqlite3_busy_timeout(db_, 0);
  sqlite3_wal_checkpoint_v2(db_, "main", SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
  sqlite3_busy_timeout(db_, kBusyTimeoutMs);
}

LSTATUS RegistryStore::ErrorFromSqlite(int rc) const { return ErrorFromSqliteCode(rc, path_); }

void RegistryStore::BeginReads() {
  std::lock_guard<std::mutex> lock(mutex_);
  const std::thread::id caller = std::this_thread::get_id();
  if (reads_depth_ > 0 && reads_thread_ != caller) return;
  reads_thread_ = caller;
  ++reads_depth_;
}

void RegistryStore::EndReads() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (reads_depth_ == 0 || reads_thread_ != std::this_thread::get_id()) return;
  if (--reads_depth_ == 0) EndSharedRead();
}

void RegistryStore::EndReadsOfThisThread() {
  StoreCache& cache = Cache();
  std::lock_guard<std::mutex> lock(cache.mutex);
  if (cache.pid != CurrentPid()) return;
  for (auto& entry : cache.stores) entry.second->EndReads();
}

bool RegistryStore::InSharedRead() {
  if (reads_depth_ == 0 || reads_thread_ != std::this_thread::get_id()) {
    EndSharedRead();
    return false;
  }
  // A failed statement may have ended the transaction already.
  if (shared_read_open_ && sqlite3_get_autocommit(db_)) shared_read_open_ = false;
  if (!shared_read_open_) shared_read_open_ = Begin(false) == ERROR_SUCCESS;
  return shared_read_open_;
}

void RegistryStore::EndSharedRead() {
  if (!shared_read_open_) return;
  shared_read_open_ = false;
  if (!sqlite3_get_autocommit(db_) && Run(kCommit) != ERROR_SUCCESS &&
      !sqlite3_get_autocommit(db_)) {
    Run(kRollback);
  }
}

LSTATUS RegistryStore::Exec(const char* sql) {
  return ErrorFromSqlite(sqlite3_exec(db_, sql, nullptr, nullptr, nullptr));
}

// Write-ahead logging lets readers and one writer of other processes work at
// once. Switching to it does not wait for other connections of a store that is
// being created at the same moment (they get SQLITE_BUSY at once, without the
// busy handler), so the switch is retried for as long as the busy timeout.
LSTATUS RegistryStore::UseWriteAheadLog() {
  for (int waited = 0;; waited += kRetryDelayMs) {
    int rc = sqlite3_exec(db_, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr);
    if ((rc & 0xff) != SQLITE_BUSY || waited >= kBusyTimeoutMs) return ErrorFromSqlite(rc);
    sqlite3_sleep(kRetryDelayMs);
  }
}

// Sets the connection up and brings the file to the current layout. A file
// that is no database, or one whose tables do not match, reads as damaged.
LSTATUS RegistryStore::Prepare() {
  sqlite3_busy_timeout(db_, kBusyTimeoutMs);
  LSTATUS status = UseWriteAheadLog();
  // In WAL mode NORMAL keeps the store whole across a crash; only the last
  // commits before a power loss may be undone.
  if (status == ERROR_SUCCESS) status = Exec("PRAGMA synchronous = NORMAL");
  if (status != ERROR_SUCCESS) return status;

  sqlite3_stmt* version = nullptr;
  int rc = sqlite3_prepare_v2(db_, "PRAGMA user_version", -1, &version, nullptr);
  if (rc != SQLITE_OK) return ErrorFromSqlite(rc);
  rc = sqlite3_step(version);
  int layout = rc == SQLITE_ROW ? sqlite3_column_int(version, 0) : -1;
  sqlite3_finalize(version);
  if (rc != SQLITE_ROW) return ErrorFromSqlite(rc);
  if (layout != 0 && layout != kLayoutVersion) return ERROR_REGISTRY_CORRUPT;
  if (layout == 0) {
    // Several processes may create the store at once; the statements are
    // idempotent and run in one write transaction.
    status = Exec("BEGIN IMMEDIATE");
    if (status == ERROR_SUCCESS) status = Exec(kSchema);
    if (status == ERROR_SUCCESS) status = Exec("COMMIT");
    if (status != ERROR_SUCCESS) {
      if (!sqlite3_get_autocommit(db_)) Exec("ROLLBACK");
      return status;
    }
  }

  // A database of another layout lacks our tables or columns: it is
  // refused here, at the open, though each statement is prepared only at
  // its first use.
  sqlite3_stmt* layout_check = nullptr;
  rc = sqlite3_prepare_v2(db_, kLayoutCheckSql, -1, &layout_check, nullptr);
  sqlite3_finalize(layout_check);
  return ErrorFromPrepare(rc);
}

LSTATUS RegistryStore::ErrorFromPrepare(int rc) const {
  return (rc & 0xff) == SQLITE_ERROR ? ERROR_REGISTRY_CORRUPT : ErrorFromSqlite(rc);
}

LSTATUS RegistryStore::Prepared(Statement which, sqlite3_stmt** statement) {
  if (statements_[which] == nullptr) {
    int rc = sqlite3_prepare_v3(db_, kStatementSql[which], -1, SQLITE_PREPARE_PERSISTENT,
                                &statements_[which], nullptr);
    if (rc != SQLITE_OK) return ErrorFromPrepare(rc);
  }
  *statement = statements_[which];
  return ERROR_SUCCESS;
}

LSTATUS RegistryStore::Step(Statement which, int* rc) {
  *rc = sqlite3_step(statements_[which]);
  return (*rc == SQLITE_ROW || *rc == SQLITE_DONE) ? ERROR_SUCCESS : ErrorFromSqlite(*rc);
}

LSTATUS RegistryStore::Run(Statement which) {
  sqlite3_stmt* s = nullptr;
  LSTATUS status = Prepared(which, &s);
  if (status != ERROR_SUCCESS) return status;
  StatementUse use(s);
  int rc;
  return Step(which, &rc);
}

LSTATUS RegistryStore::Begin(bool immediate) { return Run(immediate ? kBeginImmediate : kBegin); }

// Ends the transaction: commits after success, else rolls back (unless the
// failure already ended it). Returns the outcome.
LSTATUS RegistryStore::Finish(LSTATUS status) {
  if (status == ERROR_SUCCESS) {
    status = Run(kCommit);
    if (status == ERROR_SUCCESS) return status;
  }
  if (!sqlite3_get_autocommit(db_)) Run(kRollback);
  return status;
}

LSTATUS RegistryStore::KeyExistsLocked(RegistryKeyId key) {
  sqlite3_stmt* s = nullptr;
  LSTATUS status = Prepared(kKeyExists, &s);
  if (status != ERROR_SUCCESS) return status;
  StatementUse use(s);
  sqlite3_bind_int64(s, 1, key);
  int rc;
  status = Step(kKeyExists, &rc);
  if (status != ERROR_SUCCESS) return status;
  return rc == SQLITE_ROW ? ERROR_SUCCESS : ERROR_KEY_DELETED;
}

LSTATUS RegistryStore::MissLocked(RegistryKeyId key, LSTATUS miss) {
  const LSTATUS status = KeyExistsLocked(key);
  return status == ERROR_SUCCESS ? miss : status;
}

LSTATUS RegistryStore::CheckKey(RegistryKeyId key) {
  std::lock_guard<std::mutex> lock(mutex_);
  InSharedRead();
  return KeyExistsLocked(key);
}

LSTATUS RegistryStore::FindChild(RegistryKeyId parent, const std::string& name,
                                 RegistryKeyId* child) {
  sqlite3_stmt* s = nullptr;
  LSTATUS status = Prepared(kFindChild, &s);
  if (status != ERROR_SUCCESS) return status;
  StatementUse use(s);
  sqlite3_bind_int64(s, 1, parent);
  sqlite3_bind_text(s, 2, name.data(), static_cast<int>(name.size()), SQLITE_STATIC);
  int rc;
  status = Step(kFindChild, &rc);
  if (status != ERROR_SUCCESS) return status;
  if (rc != SQLITE_ROW) return ERROR_FILE_NOT_FOUND;
  *child = sqlite3_column_int64(s, 0);
  return ERROR_SUCCESS;
}

LSTATUS RegistryStore::WalkLocked(RegistryKeyId parent, const char* sub_path, bool create,
                                  RegistryKeyId* result, bool* created) {
  if (created != nullptr) *created = false;
  LSTATUS status = KeyExistsLocked(parent);
  if (status != ERROR_SUCCESS) return status;
  std::vector<std::string> parts = SplitKeyPath(sub_path);
  RegistryKeyId current = parent;
  for (size_t i = 0; i < parts.size(); ++i) {
    RegistryKeyId child = 0;
    status = FindChild(current, parts[i], &child);
    if (status == ERROR_FILE_NOT_FOUND && create) {
      sqlite3_stmt* s = nullptr;
      status = Prepared(kInsertChild, &s);
      if (status != ERROR_SUCCESS) return status;
      StatementUse use(s);
      sqlite3_bind_int64(s, 1, current);
      sqlite3_bind_text(s, 2, parts[i].data(), static_cast<int>(parts[i].size()), SQLITE_STATIC);
      int rc;
      status = Step(kInsertChild, &rc);
      if (status != ERROR_SUCCESS) return status;
      child = sqlite3_last_insert_rowid(db_);
      if (created != nullptr && i + 1 == parts.size()) *created = true;
    } else if (status != ERROR_SUCCESS) {
      return status;
    }
    current = child;
  }
  *result = current;
  return ERROR_SUCCESS;
}

LSTATUS RegistryStore::OpenKey(RegistryKeyId parent, const char* sub_path, RegistryKeyId* result) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (InSharedRead()) return WalkLocked(parent, sub_path, false, result, nullptr);
  // One read transaction, so the walk sees one state of the store.
  LSTATUS status = Begin(false);
  if (status != ERROR_SUCCESS) return status;
  return Finish(WalkLocked(parent, sub_path, false, result, nullptr));
}

LSTATUS RegistryStore::CreateKey(RegistryKeyId parent, const char* sub_path, RegistryKeyId* result,
                                 bool* created) {
  std::lock_guard<std::mutex> lock(mutex_);
  *created = false;
  // Most calls find every level there already: a read transaction then
  // answers, and no other process's writer waits for this one. A store this
  // connection may not write takes the write transaction and is refused
  // there, as it always was.
  LSTATUS status;
  if (!sqlite3_db_readonly(db_, "main")) {
    if (InSharedRead()) {
      status = WalkLocked(parent, sub_path, false, result, nullptr);
    } else {
      status = Begin(false);
      if (status != ERROR_SUCCESS) return status;
      status = Finish(WalkLocked(parent, sub_path, false, result, nullptr));
    }
    if (status != ERROR_FILE_NOT_FOUND) return status;
  }
  EndSharedRead();
  status = Begin(true);
  if (status != ERROR_SUCCESS) return status;
  bool made = false;
  status = Finish(WalkLocked(parent, sub_path, true, result, &made));
  // What a failed commit made was rolled back.
  *created = status == ERROR_SUCCESS && made;
  return status;
}

LSTATUS RegistryStore::DeleteKeyLocked(RegistryKeyId parent, const char* sub_path) {
  RegistryKeyId target = 0;
  LSTATUS status = WalkLocked(parent, sub_path, false, &target, nullptr);
  if (status != ERROR_SUCCESS) return status;
  if (target == kClassesRootId || target == kCurrentUserId || target == kLocalMachineId) {
    return ERROR_ACCESS_DENIED;
  }
  {
    sqlite3_stmt* s = nullptr;
    status = Prepared(kHasChildren, &s);
    if (status != ERROR_SUCCESS) return status;
    StatementUse use(s);
    sqlite3_bind_int64(s, 1, target);
    int rc;
    status = Step(kHasChildren, &rc);
    if (status != ERROR_SUCCESS) return status;
    // Windows refuses to delete a key that still has sub-keys.
    if (rc == SQLITE_ROW) return ERROR_ACCESS_DENIED;
  }
  for (Statement which : {kDeleteKeyValues, kDeleteKey}) {
    sqlite3_stmt* s = nullptr;
    status = Prepared(which, &s);
    if (status != ERROR_SUCCESS) return status;
    StatementUse use(s);
    sqlite3_bind_int64(s, 1, target);
    int rc;
    status = Step(which, &rc);
    if (status != ERROR_SUCCESS) return status;
  }
  return ERROR_SUCCESS;
}

LSTATUS RegistryStore::DeleteKey(RegistryKeyId parent, const char* sub_path) {
  std::lock_guard<std::mutex> lock(mutex_);
  EndSharedRead();
  LSTATUS status = Begin(true);
  if (status != ERROR_SUCCESS) return status;
  return Finish(DeleteKeyLocked(parent, sub_path));
}

LSTATUS RegistryStore::ReadValue(RegistryKeyId key, const char* name, DWORD* type, BYTE* data,
                                 DWORD* size) {
  std::lock_guard<std::mutex> lock(mutex_);
  InSharedRead();
  sqlite3_stmt* s = nullptr;
  LSTATUS status = Prepared(kGetValue, &s);
  if (status != ERROR_SUCCESS) return status;
  StatementUse use(s);
  BindValue(s, key, name);
  int rc;
  status = Step(kGetValue, &rc);
  if (status != ERROR_SUCCESS) return status;
  if (rc != SQLITE_ROW) {
    // A value row never outlives its key, so only a miss needs to tell a
    // missing value from a deleted key.
    return MissLocked(key, ERROR_FILE_NOT_FOUND);
  }
  const void* bytes = sqlite3_column_blob(s, 1);
  int length = sqlite3_column_bytes(s, 1);
  if (length < 0 || (length > 0 && bytes == nullptr)) {
    return sqlite3_errcode(db_) == SQLITE_NOMEM ? ERROR_NOT_ENOUGH_MEMORY : ERROR_REGISTRY_CORRUPT;
  }
  DWORD needed = static_cast<DWORD>(length);
  if (data != nullptr) {
    if (*size < needed) {
      *size = needed;
      return ERROR_MORE_DATA;
    }
    if (needed > 0) std::memcpy(data, bytes, needed);
  }
  if (size != nullptr) *size = needed;
  if (type != nullptr) *type = static_cast<DWORD>(sqlite3_column_int64(s, 0));
  return ERROR_SUCCESS;
}

LSTATUS RegistryStore::SetValueLocked(RegistryKeyId key, const char* name, DWORD type,
                                      const BYTE* data, DWORD size) {
  LSTATUS status = KeyExistsLocked(key);
  if (status != ERROR_SUCCESS) return status;
  sqlite3_stmt* s = nullptr;
  status = Prepared(kSetValue, &s);
  if (status != ERROR_SUCCESS) return status;
  StatementUse use(s);
  BindValue(s, key, name);
  sqlite3_bind_int64(s, 3, type);
  // A null pointer would bind SQL NULL; an empty value is an empty blob.
  static const BYTE kEmpty = 0;
  int rc = sqlite3_bind_blob64(s, 4, size == 0 ? &kEmpty : data, size, SQLITE_STATIC);
  if (rc != SQLITE_OK) return ErrorFromSqlite(rc);
  return Step(kSetValue, &rc);
}

LSTATUS RegistryStore::SetValue(RegistryKeyId key, const char* name, DWORD type, const BYTE* data,
                                DWORD size) {
  std::lock_guard<std::mutex> lock(mutex_);
  EndSharedRead();
  LSTATUS status = Begin(true);
  if (status != ERROR_SUCCESS) return status;
  return Finish(SetValueLocked(key, name, type, data, size));
}

LSTATUS RegistryStore::SetKeyValues(RegistryKeyId parent, const char* sub_path,
                                    const Value* values, size_t count) {
  std::lock_guard<std::mutex> lock(mutex_);
  EndSharedRead();
  LSTATUS status = Begin(true);
  if (status != ERROR_SUCCESS) return status;
  RegistryKeyId key = 0;
  status = WalkLocked(parent, sub_path, true, &key, nullptr);
  for (size_t i = 0; i < count && status == ERROR_SUCCESS; ++i) {
    status = SetValueLocked(key, values[i].name, values[i].type, values[i].data, values[i].size);
  }
  return Finish(status);
}

LSTATUS RegistryStore::DeleteValue(RegistryKeyId key, const char* name) {
  std::lock_guard<std::mutex> lock(mutex_);
  EndSharedRead();
  LSTATUS status = Begin(true);
  if (status != ERROR_SUCCESS) return status;
  {
    sqlite3_stmt* s = nullptr;
    status = Prepared(kDeleteValue, &s);
    if (status == ERROR_SUCCESS) {
      StatementUse use(s);
      BindValue(s, key, name);
      int rc;
      status = Step(kDeleteValue, &rc);
    }
  }
  if (status == ERROR_SUCCESS && sqlite3_changes(db_) == 0) {
    status = MissLocked(key, ERROR_FILE_NOT_FOUND);
  }
  return Finish(status);
}

LSTATUS RegistryStore::EnumKey(RegistryKeyId key, DWORD index, std::string* name) {
  std::lock_guard<std::mutex> lock(mutex_);
  InSharedRead();
  sqlite3_stmt* s = nullptr;
  LSTATUS status = Prepared(kEnumChild, &s);
  if (status != ERROR_SUCCESS) return status;
  StatementUse use(s);
  sqlite3_bind_int64(s, 1, key);
  sqlite3_bind_int64(s, 2, index);
  int rc;
  status = Step(kEnumChild, &rc);
  if (status != ERROR_SUCCESS) return status;
  if (rc != SQLITE_ROW) return MissLocked(key, ERROR_NO_MORE_ITEMS);
  const unsigned char* text = sqlite3_column_text(s, 0);
  if (text == nullptr) return ERROR_NOT_ENOUGH_MEMORY;
  name->assign(reinterpret_cast<const char*>(text),
               static_cast<size_t>(sqlite3_column_bytes(s, 0)));
  return ERROR_SUCCESS;
}

}  // namespace win32
