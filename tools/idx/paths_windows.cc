// Paths on Windows: a drive or a server share is the root, '\' the
// separator ('/' is taken as well), and the system makes a path absolute
// against the working folder of its drive.
#include <windows.h>

#include <vector>

#include "paths.h"

namespace idx {
namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Length of the root of an absolute path: "C:\" 3, "\\server\share\" up to
// the share's separator; 0 when there is none.
size_t RootLength(const std::string& path) {
  // "C:" without a separator is no root, since Windows reads "C:a" against the working folder of
  // that drive.
  if (path.size() >= 3 && path[1] == ':' && IsSeparator(path[2])) return 3;
  if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
    size_t server_end = path.find_first_of("\\/", 2);
    if (server_end == std::string::npos) return path.size();
    size_t share_end = path.find_first_of("\\/", server_end + 1);
    // The separator after the share belongs to the root: "\\srv\docs\a" gives 11, which leaves "a"
    // as the rest.
    return share_end == std::string::npos ? path.size() : share_end + 1;
  }
  return 0;
}

std::string SystemMessage(DWORD error) {
  char text[512];
  // System messages can hold inserts such as %1. No arguments are passed for them, so they must be
  // left as they stand.
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                           error, 0, text, sizeof(text), nullptr);
  while (n > 0 && (text[n - 1] == '\n' || text[n - 1] == '\r' || text[n - 1] == '.')) --n;
  // A code the system has no text for still gives a message, such as "error 1234".
  return n > 0 ? std::string(text, n) : "error " + std::to_string(error);
}

}  // namespace

// GetFullPathNameA applies "." and ".." to the text, as a shell does.
std::string MakeAbsolute(const std::string& path) {
  if (path.empty()) return std::string();
  std::vector<char> buffer(MAX_PATH);
  DWORD n = GetFullPathNameA(path.c_str(), static_cast<DWORD>(buffer.size()), buffer.data(),
                             nullptr);
  // When the buffer is too small the call returns the size it needs, closing NUL included; when it
  // fits, the length without the NUL. So a value of at least the buffer's size means a second try.
  if (n >= buffer.size()) {
    buffer.resize(n + 1);
    n = GetFullPathNameA(path.c_str(), static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
  }
  // Zero is a failure. The size is tested again because the working folder may have changed
  // between the two calls and made the path longer.
  if (n == 0 || n >= buffer.size()) return std::string();
  std::string full(buffer.data(), n);
  for (char& c : full) {
    if (c == '/') c = '\\';
  }
  while (full.size() > RootLength(full) && IsSeparator(full.back())) full.pop_back();
  return full;
}

const char kPathSeparator = '\\';

std::string JoinPath(const std::string& folder, const std::string& name) {
  if (folder.empty() || name.empty()) return folder + name;
  return IsSeparator(folder.back()) ? folder + name : folder + "\\" + name;
}

PathKind KindOf(const std::string& path) {
  if (path.empty()) return PathKind::kMissing;
  DWORD attributes = GetFileAttributesA(path.c_str());
  // Every failure to read the attributes counts as missing, a refused access too.
  if (attributes == INVALID_FILE_ATTRIBUTES) return PathKind::kMissing;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return PathKind::kFolder;
  if (attributes & FILE_ATTRIBUTE_DEVICE) return PathKind::kOther;
  return PathKind::kFile;
}

bool IsSymbolicLink(const std::string& path) {
  if (path.empty()) return false;
  DWORD attributes = GetFileAttributesA(path.c_str());
  // Reparse points include junctions as well as symbolic links, and both give true here.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

std::string RealPathOf(const std::string& path) {
  // Access 0 asks for no right to the contents, and the share flags let others go on using the
  // file. FILE_FLAG_BACKUP_SEMANTICS is needed to open a folder at all.
  HANDLE file = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return path;
  std::vector<char> buffer(MAX_PATH * 2);
  DWORD n = GetFinalPathNameByHandleA(file, buffer.data(), static_cast<DWORD>(buffer.size()),
                                      FILE_NAME_NORMALIZED);
  CloseHandle(file);
  if (n == 0 || n >= buffer.size()) return path;
  std::string resolved(buffer.data(), n);
  // Must come before the shorter prefix, which matches here too and would leave "UNC\srv\docs"
  // instead of "\\srv\docs".
  if (resolved.compare(0, 8, "\\\\?\\UNC\\") == 0) return "\\\\" + resolved.substr(8);
  if (resolved.compare(0, 4, "\\\\?\\") == 0) return resolved.substr(4);
  return resolved;
}

std::string ParentOf(const std::string& path) {
  size_t root = RootLength(path);
  size_t cut = path.find_last_of("\\/");
  // The last separator lies inside the root, so the parent is the root with its separator: "C:\a"
  // gives "C:\", not "C:".
  if (cut == std::string::npos || cut < root) return path.substr(0, root);
  return path.substr(0, cut);
}

std::string NameOf(const std::string& path) {
  // Without this test the root "\\srv\docs" would give "docs" as its name.
  if (path.size() <= RootLength(path)) return std::string();
  size_t cut = path.find_last_of("\\/");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

bool MakeFolders(const std::string& path, std::string* error) {
  if (KindOf(path) == PathKind::kFolder) return true;
  size_t next = RootLength(path);
  // A path without a root starts at 1, so a leading separator does not make an empty first level.
  if (next == 0) next = 1;
  while (next <= path.size()) {
    size_t cut = path.find_first_of("\\/", next);
    if (cut == std::string::npos) cut = path.size();
    std::string level = path.substr(0, cut);
    // A level that is there already is passed over; a plain file of that name gives the same
    // error, which the check after the loop catches for the last level.
    if (!CreateDirectoryA(level.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
      *error = level + ": " + SystemMessage(GetLastError());
      return false;
    }
    next = cut + 1;
  }
  if (KindOf(path) != PathKind::kFolder) {
    *error = path + ": not a folder";
    return false;
  }
  return true;
}

uint64_t FilesSizeOnDisk(const std::string& folder) {
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return 0;
  uint64_t total = 0;
  do {
    // Passes over subfolders, and with them the "." and ".." entries.
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) continue;
    // Widened before the shift, which a 32-bit value could not take. A 5 GiB file has 1 in the
    // high half and 1 GiB in the low. This is the file's length, not its allocated size.
    total += (static_cast<uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
  } while (FindNextFileA(search, &found));
  FindClose(search);
  return total;
}

}  // namespace idx
