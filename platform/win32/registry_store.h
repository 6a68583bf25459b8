// The registry's persistent store: one SQLite database of keys and typed
// values, shared by every process that names the same file. A RegistryStore
// owns one connection; its methods are serialised by an internal mutex, so one
// store may be used from several threads. Internal to libidxwin32.
#ifndef WIN32_REGISTRY_STORE_H_
#define WIN32_REGISTRY_STORE_H_

#include <sqlite3.h>
#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "win32/types.h"

namespace win32 {

// Identifies a key row of a store. Ids are never reused within a store, so a
// stale id of a deleted key never names a later key.
using RegistryKeyId = int64_t;

// The rows that stand for the predefined trees; they exist in every store.
constexpr RegistryKeyId kClassesRootId = 1;
constexpr RegistryKeyId kCurrentUserId = 2;
constexpr RegistryKeyId kLocalMachineId = 3;

class RegistryStore {
 public:
  RegistryStore(const RegistryStore&) = delete;
  RegistryStore& operator=(const RegistryStore&) = delete;
  ~RegistryStore();

  // The store at `path`, opened (and created with its folders) on first use
  // and kept open for reuse by the calling process. A child process never
  // uses a connection it inherited across fork: it opens its own. On failure
  // returns null and *status holds ERROR_REGISTRY_CORRUPT (not a store, or a
  // store of another layout), ERROR_ACCESS_DENIED (no right to create or
  // write it, or the path is a folder), ERROR_PATH_NOT_FOUND (its folder
  // cannot be made) or ERROR_REGISTRY_IO_FAILED.
  static std::shared_ptr<RegistryStore> Open(const std::string& path, LSTATUS* status);

  // The store path that the environment names now: IDXLIB_REGISTRY when set
  // and not empty, else $XDG_CONFIG_HOME/idxlib/registry.db (an absolute
  // XDG_CONFIG_HOME only), else ~/.config/idxlib/registry.db. Empty when no
  // home folder is known.
  static std::string DefaultPath();

  // True while this object may be used by the calling process (it was opened
  // by it, not inherited across fork). The check rests on the fork handlers
  // that fork() runs; a child made by a bare clone system call is not seen.
  bool OwnedByThisProcess() const;
  const std::string& path() const { return path_; }

  // Walks the components of `sub_path` ('\\' or '/' separated, empty
  // components skipped) below `parent`. Open fails with ERROR_FILE_NOT_FOUND
  // at the first missing level; Create makes every missing level in one
  // transaction and sets *created when it made the last one. Both give
  // ERROR_KEY_DELETED when `parent` no longer exists.
  LSTATUS OpenKey(RegistryKeyId parent, const char* sub_path, RegistryKeyId* result);
  LSTATUS CreateKey(RegistryKeyId parent, const char* sub_path, RegistryKeyId* result,
                    bool* created);

  // Deletes the key at `sub_path` below `parent` (the parent itself for an
  // empty path) with its values. ERROR_ACCESS_DENIED while it has sub-keys
  // and for a predefined tree.
  LSTATUS DeleteKey(RegistryKeyId parent, const char* sub_path);

  // Reads value `name` into the caller's buffer with the Win32 size rules:
  // data null -> *size receives the size; *size too small -> ERROR_MORE_DATA,
  // *size the needed size and data untouched. type and size may be null
  // (size only when data is null).
  LSTATUS ReadValue(RegistryKeyId key, const char* name, DWORD* type, BYTE* data, DWORD* size);

  // Stores value `name` of `key` with `type` and `size` bytes from `data`.
  // A value that exists keeps the spelling of its name.
  LSTATUS SetValue(RegistryKeyId key, const char* name, DWORD type, const BYTE* data, DWORD size);

  LSTATUS DeleteValue(RegistryKeyId key, const char* name);

  // One value of SetKeyValues.
  struct Value {
    const char* name;
    DWORD type;
    const BYTE* data;
    DWORD size;
  };
  // Creates the key at `sub_path` below `parent` as CreateKey does and
  // stores `count` values in it, all in one transaction: on failure nothing
  // was changed.
  LSTATUS SetKeyValues(RegistryKeyId parent, const char* sub_path, const Value* values,
                       size_t count);

  // Name of the sub-key at `index` in case-insensitive order;
  // ERROR_NO_MORE_ITEMS past the end.
  LSTATUS EnumKey(RegistryKeyId key, DWORD index, std::string* name);

  // ERROR_SUCCESS when `key` exists, ERROR_KEY_DELETED when it does not.
  LSTATUS CheckKey(RegistryKeyId key);

  // A burst of reads by the calling thread (see W32_RegBeginReads): from
  // the first read after BeginReads to the matching EndReads, that thread's
  // reads share one read transaction. Another thread's call, and any
  // change, end the shared transaction first. Pairs nest; the calls of a
  // thread that did not begin the burst are not counted.
  void BeginReads();
  void EndReads();
  // EndReads on every store that this process opened.
  static void EndReadsOfThisThread();

  // Copies what the store's write-ahead log holds into the database file
  // and empties the log. Waits for nothing: it does nothing while another
  // thread uses this store, while a transaction is open, or while another
  // connection of any process is in the way.
  void FoldLogIn();

 private:
  enum Statement {
    kBegin,
    kBeginImmediate,
    kCommit,
    kRollback,
    kFindChild,
    kInsertChild,
    kKeyExists,
    kHasChildren,
    kDeleteKey,
    kDeleteKeyValues,
    kGetValue,
    kSetValue,
    kDeleteValue,
    kEnumChild,
    kStatementCount
  };

  RegistryStore(std::string path, sqlite3* db);

  LSTATUS Prepare();
  LSTATUS UseWriteAheadLog();
  // The statement `which`, prepared at its first use and kept.
  LSTATUS Prepared(Statement which, sqlite3_stmt** statement);
  // A failed preparation: ERROR_REGISTRY_CORRUPT where the store lacks a
  // table or column that the statement names.
  LSTATUS ErrorFromPrepare(int rc) const;
  // Steps `which`, prepared before.
  LSTATUS Step(Statement which, int* rc);
  LSTATUS Run(Statement which);
  LSTATUS Exec(const char* sql);
  LSTATUS Begin(bool immediate);
  LSTATUS Finish(LSTATUS status);
  LSTATUS FindChild(RegistryKeyId parent, const std::string& name, RegistryKeyId* child);
  LSTATUS KeyExistsLocked(RegistryKeyId key);
  // After a lookup below `key` found nothing: `miss` while the key exists,
  // else why it does not (ERROR_KEY_DELETED or the store's error).
  LSTATUS MissLocked(RegistryKeyId key, LSTATUS miss);
  LSTATUS WalkLocked(RegistryKeyId parent, const char* sub_path, bool create, RegistryKeyId* result,
                     bool* created);
  LSTATUS DeleteKeyLocked(RegistryKeyId parent, const char* sub_path);
  LSTATUS SetValueLocked(RegistryKeyId key, const char* name, DWORD type, const BYTE* data,
                         DWORD size);
  LSTATUS ErrorFromSqlite(int rc) const;
  // True when the calling thread holds a burst of reads: its read
  // transaction is then open (opened here on the burst's first read).
  // Otherwise ends another thread's shared transaction and returns false,
  // so the call reads as of now in its own transaction.
  bool InSharedRead();
  // Ends the burst's shared read transaction, if one is open.
  void EndSharedRead();

  const std::string path_;
  sqlite3* db_;
  const pid_t owner_pid_;
  std::mutex mutex_;
  sqlite3_stmt* statements_[kStatementCount] = {};
  // The burst of reads: its thread, its nesting depth, and whether its
  // read transaction is open.
  std::thread::id reads_thread_;
  int reads_depth_ = 0;
  bool shared_read_open_ = false;
};

}  // namespace win32

#endif  // WIN32_REGISTRY_STORE_H_
