// The system's notice of changes in folders, as `idx watch` uses it: a
// folder is watched with the folders below it that the caller wants, and
// each change comes back as the folder and the name of the entry that
// changed. Owns its watches; not thread-safe. On Linux through inotify, one
// watch per folder; on Windows through ReadDirectoryChangesW, one handle per
// tree.
#ifndef IDX_CHANGE_WATCH_H_
#define IDX_CHANGE_WATCH_H_

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace idx {

struct Change {
  enum Kind {
    kEntry,        // a file (or other entry) made, written, deleted or renamed
    kFolderAdded,  // a folder made or renamed into a watched folder
    kFolderGone,   // a folder deleted or renamed out of a watched folder
    kLost,         // the system dropped changes (its queue overflowed)
    kUnmounted,    // the disk that holds the folder was taken away
  } kind;
  // The watched folder it happened in; for kLost the folder whose tree
  // lost changes, or empty when changes anywhere may be lost.
  std::string folder;
  std::string name;  // the entry's name in it
};

class ChangeWatch {
 public:
  ChangeWatch();
  ~ChangeWatch();
  ChangeWatch(const ChangeWatch&) = delete;
  ChangeWatch& operator=(const ChangeWatch&) = delete;

  // Starts the watch. False with *error when the system offers none.
  bool Open(std::string* error);

  enum class AddResult { kAdded, kLimitReached, kFailed };
  // Watches the folder `path` (a link to a folder is not followed). The
  // watch limit reached gives kLimitReached; a folder gone or not readable
  // kFailed.
  AddResult Add(const std::string& path);
  // Watches `path` and, when `subfolders`, every folder below it that
  // `wanted` accepts (links to folders are not followed). Stops at the
  // watch limit. Returns the result of the first failed Add that was
  // kLimitReached, else kAdded (folders that vanish meanwhile are passed
  // over), or kFailed when `path` itself cannot be watched.
  AddResult AddTree(const std::string& path, bool subfolders,
                    const std::function<bool(const std::string&)>& wanted);
  // Stops watching `path` and every folder below it.
  void RemoveTree(const std::string& path);

  // Waits up to `timeout_ms` (negative: without end) for changes and
  // appends them to *changes. 1 when some came, 0 on time-out, -1 when a
  // signal arrived (one that arrives between the caller's check and the
  // wait ends the wait at once) or on failure.
  int Wait(int timeout_ms, std::vector<Change>* changes);

  // The number of folders watched.
  size_t folders() const;
  // Watches no more than `limit` folders, as if the system's limit were
  // reached there (so that a small tree can show what a large one does).
  void set_folder_limit(size_t limit) { folder_limit_ = limit; }

  // The system's limit of watches per user, or -1 when unknown.
  static long WatchLimit();
  // The number of the disk (file system) that holds the folder `path`: it
  // changes when a disk is mounted on the folder or taken away from it, as
  // watches do not see. 0 when it cannot be read.
  static unsigned long long DiskOf(const std::string& path);

 private:
  struct State;  // the system's handles and what they watch
  std::unique_ptr<State> state_;
  size_t folder_limit_ = static_cast<size_t>(-1);
};

}  // namespace idx

#endif  // IDX_CHANGE_WATCH_H_
