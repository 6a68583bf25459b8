// File name patterns as hosts write them (DOS wildcards) and the name lists
// of a file selection. Pure functions, safe from any thread.
#ifndef ENGINE_DOS_PATTERN_H_
#define ENGINE_DOS_PATTERN_H_

#include <string>
#include <vector>

namespace dtss {

// True when `name` (a file name without folder) matches `pattern`: `*` any
// run of characters, `?` one character, letters compared without regard to
// case. As on DOS, a pattern ending in ".*" also matches a name without a
// dot ("*.*" matches every name).
bool DosMatch(const std::string& pattern, const std::string& name);

// Reads a name list: names each ended by NUL, the list ended by an empty
// name. Null gives an empty list. A list longer than 1 MiB is cut there.
std::vector<std::string> ReadNameList(const char* list);

// The include/exclude rule of a file selection: an empty include list takes
// every name. Folders whose names match an excludeFolders pattern are left
// out with all they hold.
struct NameFilter {
  std::vector<std::string> include;
  std::vector<std::string> exclude;
  std::vector<std::string> excludeFolders;
  bool Selects(const std::string& name) const;
  bool LeavesOutFolder(const std::string& name) const;
};

}  // namespace dtss

#endif  // ENGINE_DOS_PATTERN_H_
