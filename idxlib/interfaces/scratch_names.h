// The names of the scratch files and folders that the library and the
// engine make, and the test that tells them from everything else. Scratch
// is deleted by this name only, so that a file of the user that happens to
// lie in the base directory, in a folder holding indexes or in an index
// folder is never touched. Shared by the library and the engine; no state.
#ifndef IDXLIB_INTERFACES_SCRATCH_NAMES_H_
#define IDXLIB_INTERFACES_SCRATCH_NAMES_H_

#include <cstring>
#include <initializer_list>

namespace idxscratch {

// Every scratch name is "~idxlib-" TAG ENDING: TAG is 1 to 120 letters,
// digits, '-', '_' and '.' (the maker's process id and a counter, or the
// name of the file that the scratch file will replace), and ENDING is
// ".tmp" (the database library may add "-journal", "-wal" or "-shm" to a
// scratch database) or ".~idxlib" (a definition file being written).
constexpr const char kPrefix[] = "~idxlib-";
constexpr const char kSuffix[] = ".tmp";
// A DOS pattern that finds every scratch name (and a few others, which
// IsScratchName then refuses).
constexpr const char kSearchPattern[] = "~idxlib-*";
constexpr size_t kMaxTag = 120;

// True when `name` (a file or folder name without a folder) is a scratch
// name as described above. Case matters: "~IDXLIB-1.TMP" is not one.
inline bool IsScratchName(const char* name) {
  if (name == nullptr) return false;
  const size_t prefix = sizeof(kPrefix) - 1;
  if (std::strncmp(name, kPrefix, prefix) != 0) return false;
  const char* tag = name + prefix;
  const size_t rest = std::strlen(tag);
  for (const char* ending : {".tmp", ".tmp-journal", ".tmp-wal", ".tmp-shm", ".~idxlib"}) {
    const size_t length = std::strlen(ending);
    if (rest <= length || std::strcmp(tag + rest - length, ending) != 0) continue;
    const size_t tag_length = rest - length;
    if (tag_length > kMaxTag) return false;
    for (size_t k = 0; k < tag_length; ++k) {
      char c = tag[k];
      bool allowed = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                     c == '-' || c == '_' || c == '.';
      if (!allowed) return false;
    }
    return true;
  }
  return false;
}

}  // namespace idxscratch

#endif  // IDXLIB_INTERFACES_SCRATCH_NAMES_H_
