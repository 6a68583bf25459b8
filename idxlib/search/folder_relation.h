// Where one folder path lies relative to another, judged by whole path
// components and by the file system's own rule for telling names apart
// (case kept on POSIX, folded on Windows). Pure functions; thread-safe.
#ifndef IDXLIB_SEARCH_FOLDER_RELATION_H_
#define IDXLIB_SEARCH_FOLDER_RELATION_H_

namespace idxlib {

enum class FolderRelation {
  kUnrelated,  // neither lies within the other ("/data/many-old" and "/data/many")
  kSame,       // the same folder ("/data/many/" and "/data//many")
  kBelow,      // folder lies strictly inside other ("/data/many/2024" in "/data/many")
  kAbove,      // other lies strictly inside folder
};

// How `folder` lies relative to `other`. Components are the texts between
// path separators; empty ones (a doubled or trailing separator) do not
// count, so the root has none and holds every other rooted path. A rooted
// path and a relative one are unrelated. Null texts are
// unrelated to everything.
FolderRelation RelateFolders(const char* folder, const char* other);

// The rest of `folder` below `location`, components compared as above: the
// text after the last component they share (empty when they are the same
// folder), or null when folder does not lie in location or is null.
const char* PathBelow(const char* folder, const char* location);

}  // namespace idxlib

#endif  // IDXLIB_SEARCH_FOLDER_RELATION_H_
