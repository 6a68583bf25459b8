/*
 * Does the path work on POSIX systems, partly on the text alone and partly by asking the file
 * system. MakeAbsolute yields the form that ParentOf, NameOf and MakeFolders rely on when they cut
 * at '/', so a typed path goes through it first. Its result for a relative path depends on the
 * working folder at the time of the call.
 */
#include "paths.h"

#include <dirent.h>
#include <errno.h>
#include <string.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <stdlib.h>
#include <unistd.h>

#include <vector>

namespace idx {

std::string MakeAbsolute(const std::string& path) {
  if (path.empty()) return std::string();
  std::string full = path;
  if (path[0] != '/') {
    std::vector<char> buffer(4096);
    while (getcwd(buffer.data(), buffer.size()) == nullptr) {
      // Only a buffer that is too small is worth another try. It doubles from 4096 bytes up to a
      // last try with 2 MiB.
      if (errno != ERANGE || buffer.size() > (1u << 20)) return std::string();
      buffer.resize(buffer.size() * 2);
    }
    full = std::string(buffer.data()) + "/" + path;
  }
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= full.size()) {
    size_t slash = full.find('/', start);
    if (slash == std::string::npos) slash = full.size();
    std::string part = full.substr(start, slash - start);
    if (part == "..") {
      // At the root there is nothing to drop, so "/.." stays "/".
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = slash + 1;
  }
  if (parts.empty()) return "/";
  std::string result;
  for (const std::string& part : parts) result += "/" + part;
  return result;
}

PathKind KindOf(const std::string& path) {
  struct stat info;
  // A link whose target is gone counts as missing, as does a path that stat may not reach.
  if (path.empty() || stat(path.c_str(), &info) != 0) return PathKind::kMissing;
  if (S_ISDIR(info.st_mode)) return PathKind::kFolder;
  if (S_ISREG(info.st_mode)) return PathKind::kFile;
  return PathKind::kOther;
}

bool IsSymbolicLink(const std::string& path) {
  struct stat info;
  return !path.empty() && lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

std::string RealPathOf(const std::string& path) {
  char* resolved = realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return path;
  std::string out = resolved;
  free(resolved);
  return out;
}

std::string ParentOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos || slash == 0) return "/";
  return path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Needs the extern declaration of the header before it: a const at namespace scope is otherwise
// private to its file.
const char kPathSeparator = '/';

std::string JoinPath(const std::string& folder, const std::string& name) {
  if (folder.empty() || name.empty()) return folder + name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

bool MakeFolders(const std::string& path, std::string* error) {
  if (KindOf(path) == PathKind::kFolder) return true;
  // Starts after the leading '/', so "/a/b" gives the levels "/a" and "/a/b" and not an empty one.
  size_t next = 1;
  while (next <= path.size()) {
    size_t slash = path.find('/', next);
    if (slash == std::string::npos) slash = path.size();
    std::string level = path.substr(0, slash);
    if (mkdir(level.c_str(), 0777) != 0 && errno != EEXIST) {
      *error = level + ": " + strerror(errno);
      return false;
    }
    next = slash + 1;
  }
  // EEXIST is also what mkdir reports for a plain file of that name, so the end result is looked
  // at here.
  if (KindOf(path) != PathKind::kFolder) {
    *error = path + ": not a folder";
    return false;
  }
  return true;
}

uint64_t FilesSizeOnDisk(const std::string& folder) {
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return 0;
  uint64_t total = 0;
  while (const dirent* entry = readdir(dir)) {
    struct stat info;
    if (fstatat(dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    // POSIX systems in common use count st_blocks in units of 512 bytes, whatever the file
    // system's block size.
    if (S_ISREG(info.st_mode)) total += static_cast<uint64_t>(info.st_blocks) * 512;
  }
  closedir(dir);
  return total;
}

}  // namespace idx
