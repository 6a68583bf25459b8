// What `idx watch` follows for a set of index definitions: the folders to
// watch, and whether a change in one of them touches an index (so that the
// index wants an update). A change touches an index when it lies in one of
// its locations (below it only for a location taken with its subfolders),
// not in a location it excludes nor in a folder it leaves out by name, and
// names a file of a type it takes or a folder; changes in what idx and the
// library write themselves (the index folders, the base directory, the
// registry store, the run log) and scratch files never touch one, or every
// update would start the next.
// Types match as the engine's name patterns do, but without regard to case:
// a change matched too often costs one update that finds nothing, one
// missed would leave the index stale. Pure; not thread-safe.
#ifndef IDX_WATCH_PLAN_H_
#define IDX_WATCH_PLAN_H_

#include <memory>
#include <string>
#include <vector>

#include "idxlib/cidxdef.h"
#include "paths.h"

namespace idx {

struct WatchRoot {
  std::string path;  // an absolute folder, without a trailing separator
  bool subfolders;
};

struct WatchedIndex {
  std::string name;  // short name
  std::vector<WatchRoot> roots;
  std::vector<std::string> excluded_folders;
  std::vector<std::string> types;  // empty: every file
  std::vector<std::string> excluded_types;
  // The definition itself, which says which folders it leaves out by name.
  std::shared_ptr<const CIDXDEF> definition;
};

class WatchPlan {
 public:
  // Paths are those of the system whose folder separator is `separator`:
  // '/' (POSIX), or '\' (Windows: drives and shares, '/' read as '\').
  explicit WatchPlan(char separator = kPathSeparator) : separator_(separator) {}

  // Adds the index that `definition` describes.
  void AddIndex(const CIDXDEF& definition);
  // No change to `path`, or below it when it is a folder, touches any index.
  void IgnorePath(const std::string& path);

  const std::vector<WatchedIndex>& indexes() const { return indexes_; }

  // True when a change in `folder` or below it can touch index `index`, so
  // that the folder is to be watched for it.
  bool WantsFolder(size_t index, const std::string& folder) const;
  // True when the entry `name` of `folder` (a folder itself when
  // `is_folder`) changing touches index `index`.
  bool Touches(size_t index, const std::string& folder, const std::string& name,
               bool is_folder) const;

 private:
  bool Ignored(const std::string& path) const;
  char separator_;
  std::vector<WatchedIndex> indexes_;
  std::vector<std::string> ignored_;
};

// True when `path` is `folder` or lies below it (whole names compared),
// both absolute and normal with folders separated by `separator`.
bool IsInFolder(const std::string& path, const std::string& folder,
                char separator = kPathSeparator);

// True when the file name `name` matches `pattern` ('*' any run, '?' one
// character, letters without regard to case; "*.*" matches every name).
bool NameMatchesPattern(const std::string& pattern, const std::string& name);

}  // namespace idx

#endif  // IDX_WATCH_PLAN_H_
