#include "watch_plan.h"

#include <cctype>

#include "file_specs.h"

namespace idx {
namespace {

// The length of the root of an absolute path: "/" where the separator is
// '/'; where it is '\', a drive ("C:\") or a share up to its separator
// ("\\server\share\"). 0 when `path` is not absolute.
size_t RootLength(const std::string& path, char separator) {
  if (separator == '/') return !path.empty() && path[0] == '/' ? 1 : 0;
  if (path.size() >= 3 && path[1] == ':' && path[2] == separator) return 3;
  if (path.size() < 3 || path[0] != separator || path[1] != separator) return 0;
  const size_t server_end = path.find(separator, 2);
  if (server_end == std::string::npos || server_end == 2) return 0;
  const size_t share_end = path.find(separator, server_end + 1);
  return share_end == std::string::npos ? path.size() : share_end + 1;
}

// `path` with the system's separator throughout and no trailing one except
// in a root; empty when it is not absolute.
std::string NormalPath(std::string path, char separator) {
  if (separator != '/') {
    for (char& c : path) {
      if (c == '/') c = separator;
    }
  }
  const size_t root = RootLength(path, separator);
  if (root == 0) return std::string();
  while (path.size() > root && path.back() == separator) path.pop_back();
  return path;
}

std::string Join(const std::string& folder, const std::string& name, char separator) {
  return !folder.empty() && folder.back() == separator ? folder + name
                                                         : folder + separator + name;
}

bool SameLetter(char a, char b) {
  return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
}

// Iterative wildcard match with one back-tracking point per '*'.
bool Match(const std::string& pattern, const std::string& name) {
  size_t p = 0, n = 0, star = std::string::npos, resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || SameLetter(pattern[p], name[n]))) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = n;
    } else if (star != std::string::npos) {
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace

bool IsInFolder(const std::string& path, const std::string& folder, char separator) {
  if (folder.empty() || path.compare(0, folder.size(), folder) != 0) return false;
  // A root ends in its separator already.
  return path.size() == folder.size() || folder.back() == separator ||
         path[folder.size()] == separator;
}

bool NameMatchesPattern(const std::string& pattern, const std::string& name) {
  if (pattern == "*.*" || pattern == "*") return true;
  return Match(pattern, name);
}

void WatchPlan::AddIndex(const CIDXDEF& definition) {
  WatchedIndex index;
  index.name = static_cast<const char*>(definition.ShortIndexName);
  for (const FileSpec& spec : ReadSpecs(definition.FileLocationSet)) {
    const std::string path = NormalPath(spec.text, separator_);
    if (path.empty()) continue;
    if (spec.flags & kFileSpecExclude) {
      index.excluded_folders.push_back(path);
    } else {
      index.roots.push_back(WatchRoot{path, (spec.flags & kFileSpecSubfolders) != 0});
    }
  }
  for (const FileSpec& spec : ReadSpecs(definition.FileTypeSet)) {
    // Folder name patterns are the definition's to apply (ExcludesFolder).
    if (spec.text.empty() || (spec.flags & kFileSpecFolderName) != 0) continue;
    ((spec.flags & kFileSpecExclude) ? index.excluded_types : index.types).push_back(spec.text);
  }
  index.definition = std::make_shared<const CIDXDEF>(definition);
  indexes_.push_back(std::move(index));
}

void WatchPlan::IgnorePath(const std::string& folder) {
  const std::string path = NormalPath(folder, separator_);
  if (!path.empty()) ignored_.push_back(path);
}

bool WatchPlan::Ignored(const std::string& path) const {
  for (const std::string& folder : ignored_) {
    if (IsInFolder(path, folder, separator_)) return true;
  }
  return false;
}

bool WatchPlan::WantsFolder(size_t index, const std::string& folder) const {
  const WatchedIndex& watched = indexes_[index];
  if (Ignored(folder)) return false;
  for (const std::string& excluded : watched.excluded_folders) {
    if (IsInFolder(folder, excluded, separator_)) return false;
  }
  for (const WatchRoot& root : watched.roots) {
    if (folder == root.path || (root.subfolders && IsInFolder(folder, root.path, separator_))) {
      return !watched.definition->ExcludesFolder(folder.c_str());
    }
  }
  return false;
}

bool WatchPlan::Touches(size_t index, const std::string& folder, const std::string& name,
                        bool is_folder) const {
  // Scratch files of the library and of idx.
  if (name.compare(0, 8, "~idxlib-") == 0) return false;
  if (!WantsFolder(index, folder)) return false;
  const WatchedIndex& watched = indexes_[index];
  const std::string path = Join(folder, name, separator_);
  if (is_folder) {
    // A folder that comes or goes brings or takes files only where the
    // index takes subfolders, and not when it is left out itself.
    return WantsFolder(index, path) && folder != path;
  }
  if (Ignored(path)) return false;
  for (const std::string& pattern : watched.excluded_types) {
    if (NameMatchesPattern(pattern, name)) return false;
  }
  if (watched.types.empty()) return true;
  for (const std::string& pattern : watched.types) {
    if (NameMatchesPattern(pattern, name)) return true;
  }
  return false;
}

}  // namespace idx
