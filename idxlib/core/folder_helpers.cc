#include "core/folder_helpers.h"

#include "baseutil/cstring.h"
#include "baseutil/util.h"
#include "interfaces/scratch_names.h"
#include "win32/win32.h"

namespace idxlib {

int CreateDirectoryPath(const char* path) {
  if (path == nullptr) return 0;
  int exists = UTIL_DirExists(path);
  if (exists) return exists;
  // Each prefix of the path that ends before a separator names one level;
  // the whole path is the last. The path is cut at the separator itself
  // rather than split into trimmed items, so that names with blanks at an
  // end (valid on POSIX) name the right folder. An empty prefix (the root of
  // an absolute path, or a doubled separator) is skipped.
  CSTRING prefix;
  for (const char* p = path; *p != '\0'; ++p) {
    if (IsPathSeparator(*p) && p != path && !IsPathSeparator(p[-1])) {
      CreateDirectoryA(prefix, nullptr);
    }
    if (!prefix.Append(*p)) return 0;
  }
  CreateDirectoryA(prefix, nullptr);
  return UTIL_DirExists(path);
}

namespace {

// folder without its double quotes, so that a quoted folder text names the
// folder itself. False when memory runs out.
bool Unquoted(const char* folder, CSTRING* result) {
  for (const char* p = folder; *p != '\0'; ++p) {
    if (*p != '"' && !result->Append(*p)) return false;
  }
  return true;
}

void DeleteMatchesIn(const CSTRING& folder, const char* pattern, FileNameTest is_ours) {
  CSTRING search(folder);
  if (!search.AppendSubdir(pattern)) return;
  WIN32_FIND_DATAA found;
  HANDLE find = FindFirstFileA(search, &found);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    // Folders among the matches ("." and ".." too) stay.
    if (found.cFileName[0] == '\0' || (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      continue;
    }
    if (is_ours != nullptr && !is_ours(found.cFileName)) continue;
    CSTRING file(folder);
    if (!file.AppendSubdir(found.cFileName)) continue;
    file.GetShortPathNameA(nullptr);
    DeleteFileA(file);
  } while (FindNextFileA(find, &found));
  FindClose(find);
}

}  // namespace

void DeleteMatchingFiles(const char* folder, const char* pattern) {
  DeleteOwnFiles(folder, pattern, nullptr);
}

void DeleteScratchFiles(const char* folder) {
  DeleteOwnFiles(folder, idxscratch::kSearchPattern, idxscratch::IsScratchName);
}

void DeleteOwnFiles(const char* folder, const char* pattern, FileNameTest is_ours) {
  if (folder == nullptr || pattern == nullptr) return;
  HCURSOR previous = nullptr;
  bool replaced = false;
  HCURSOR wait = LoadCursorA(nullptr, IDC_WAIT);
  if (wait != nullptr) {
    previous = SetCursor(wait);
    replaced = true;
  }
  CSTRING plain;
  if (Unquoted(folder, &plain) && UTIL_DirExists(plain)) DeleteMatchesIn(plain, pattern, is_ours);
  if (replaced && previous != nullptr) SetCursor(previous);
}

}  // namespace idxlib
