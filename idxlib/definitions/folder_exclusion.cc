// Which folders a definition leaves out: those below its locations whose
// names fit the folder name patterns of its type set, as index jobs leave
// them out while they walk.
#include <string>
#include <vector>

#include "baseutil/cfilestr.h"
#include "baseutil/cstring.h"
#include "core/host_arguments.h"
#include "fsutil/fsutil.h"
#include "idxlib/cidxdef.h"
#include "search/folder_relation.h"

namespace {

std::vector<std::string> FolderNamePatterns(const CIDXDEF& definition) {
  std::vector<std::string> patterns;
  CFILESTR types(definition.FileTypeSet);
  CSTRING spec;
  DWORD flags = 0;
  for (unsigned int cursor = 0; types.EnumFileSpecs(&cursor, &spec, &flags);) {
    if ((flags & kFileSpecFolderName) != 0) patterns.emplace_back(static_cast<const char*>(spec));
  }
  return patterns;
}

// True when a component of `below` (a path relative to a location) fits
// one of the patterns.
bool HoldsLeftOutName(const char* below, const std::vector<std::string>& patterns) {
  std::string name;
  for (const char* at = below;; ++at) {
    if (IsPathSeparator(*at) || *at == '\0') {
      for (const std::string& pattern : patterns) {
        if (!name.empty() && FSUTIL_MatchFileSpec(pattern.c_str(), name.c_str(), 0)) return true;
      }
      name.clear();
      if (*at == '\0') return false;
    } else {
      name += *at;
    }
  }
}

bool OnlySeparators(const char* path) {
  while (IsPathSeparator(*path)) ++path;
  return *path == '\0';
}

}  // namespace

int CIDXDEF::ExcludesFolder(const char* folder) const {
  if (!IsValid() || !idxlib::IsHostText(folder)) return 0;
  const std::vector<std::string> patterns = FolderNamePatterns(*this);
  if (patterns.empty()) return 0;
  CFILESTR locations(FileLocationSet);
  locations.RemoveBackslashes();
  CSTRING location;
  DWORD flags = 0;
  bool left_out = false;
  for (unsigned int cursor = 0; locations.EnumFileSpecs(&cursor, &location, &flags);) {
    if ((flags & kFileSpecExclude) != 0) continue;
    const char* below = idxlib::PathBelow(folder, location);
    if (below == nullptr) continue;
    // Without its subfolders a location takes only its own files.
    if ((flags & kFileSpecSubfolders) == 0 && !OnlySeparators(below)) continue;
    if (!HoldsLeftOutName(below, patterns)) return 0;
    left_out = true;
  }
  return left_out ? 1 : 0;
}
