#include "watch_plan.h"

#include <cctype>

#include "file_specs.h"

namespace idx {
namespace {

std::string WithoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::string Join(const std::string& folder, const std::string& name) {
  return folder == "/" ? "/" + name : folder + "/" + name;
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

bool IsInFolder(const std::string& path, const std::string& folder) {
  if (folder == "/") return !path.empty() && path[0] == '/';
  return path.compare(0, folder.size(), folder) == 0 &&
         (path.size() == folder.size() || path[folder.size()] == '/');
}

bool NameMatchesPattern(const std::string& pattern, const std::string& name) {
  if (pattern == "*.*" || pattern == "*") return true;
  return Match(pattern, name);
}

void WatchPlan::AddIndex(const CIDXDEF& definition) {
  WatchedIndex index;
  index.name = static_cast<const char*>(definition.ShortIndexName);
  for (const FileSpec& spec : ReadSpecs(definition.FileLocationSet)) {
    const std::string path = WithoutTrailingSlash(spec.text);
    if (path.empty() || path[0] != '/') continue;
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
  const std::string path = WithoutTrailingSlash(folder);
  if (!path.empty() && path[0] == '/') ignored_.push_back(path);
}

bool WatchPlan::Ignored(const std::string& path) const {
  for (const std::string& folder : ignored_) {
    if (IsInFolder(path, folder)) return true;
  }
  return false;
}

bool WatchPlan::WantsFolder(size_t index, const std::string& folder) const {
  const WatchedIndex& watched = indexes_[index];
  if (Ignored(folder)) return false;
  for (const std::string& excluded : watched.excluded_folders) {
    if (IsInFolder(folder, excluded)) return false;
  }
  for (const WatchRoot& root : watched.roots) {
    if (folder == root.path || (root.subfolders && IsInFolder(folder, root.path))) {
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
  const std::string path = Join(folder, name);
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
