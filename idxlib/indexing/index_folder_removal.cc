#include "indexing/index_folder_removal.h"

#include <atomic>
#include <cstring>

#include "baseutil/util.h"
#include "core/folder_helpers.h"
#include "indexing/index_lock.h"
#include "interfaces/scratch_names.h"
#include "win32/errors.h"
#include "win32/files.h"
#include "win32/process.h"

namespace idxlib {
namespace {

// Numbers the folders that this process moves aside.
std::atomic<unsigned int> aside_count{0};

// The parent of `path` (everything before its last separator), or false
// when it has none.
bool ParentFolder(const char* path, CSTRING* parent) {
  const char* last = nullptr;
  for (const char* p = path; *p != '\0'; ++p) {
    if (IsPathSeparator(*p) && p[1] != '\0') last = p;
  }
  if (last == nullptr) return false;
  for (const char* p = path; p < last; ++p) {
    if (!parent->Append(*p)) return false;
  }
  // The root itself keeps its separator.
  return parent->GetStrLen() != 0 || parent->Append(kPathSeparator);
}

// True only when `path` is known to be missing: a check that fails for any
// other reason (no access, a read error) tells nothing, and whatever may be
// there must be dealt with as present.
bool KnownMissing(const char* path) {
  if (GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES) return false;
  const DWORD error = GetLastError();
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// Renames the folder `index_dir` to a free scratch name in its parent,
// stored in *aside; false, with nothing changed, when it cannot be moved.
bool MoveToScratchName(const char* index_dir, CSTRING* aside) {
  *aside = "";
  CSTRING parent;
  if (!ParentFolder(index_dir, &parent)) return false;
  for (int attempt = 0; attempt < 8; ++attempt) {
    CSTRING name;
    name.wsprintfA("%sdel-%u-%u%s", idxscratch::kPrefix,
                   static_cast<unsigned int>(GetCurrentProcessId()), ++aside_count,
                   idxscratch::kSuffix);
    CSTRING target = parent;
    if (!target.AppendSubdir(name)) return false;
    if (MoveFileExA(index_dir, target, 0)) {
      *aside = target;
      return true;
    }
    if (GetLastError() != ERROR_ALREADY_EXISTS) return false;
  }
  return false;
}

}  // namespace

bool MoveIndexFolderAside(const char* index_dir, CSTRING* aside) {
  *aside = "";
  const DWORD attributes = GetFileAttributesA(index_dir);
  if (attributes == INVALID_FILE_ATTRIBUTES) return KnownMissing(index_dir);
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return true;
  return MoveToScratchName(index_dir, aside);
}

void EmptyFolderSetAside(const IDXENGINECONTEXT* context, const char* aside,
                         const char* index_dir) {
  RemoveIndexFolder(context, aside);
  if (!HoldsOtherFiles(aside)) return;
  // A step of the first pass that failed (a check, a search, one delete)
  // leaves files of the index's own; they get a second pass before the
  // folder is taken for one that holds the user's.
  RemoveIndexFolder(context, aside);
  if (HoldsOtherFiles(aside)) MoveFileExA(aside, index_dir, 0);
}

void DiscardIndexFolder(const IDXENGINECONTEXT* context, const char* index_dir) {
  CSTRING aside;
  if (MoveToScratchName(index_dir, &aside)) {
    EmptyFolderSetAside(context, aside, index_dir);
  } else {
    RemoveIndexFolder(context, index_dir);
  }
}

void RemoveIndexFolder(const IDXENGINECONTEXT* context, const char* folder) {
  if (KnownMissing(folder)) return;
  int16_t result = -1;
  context->engine.deleteIndex(folder, &result);
  DeleteMatchingFiles(folder, "*.ini");
  DeleteMatchingFiles(folder, "*.ix");
  DeleteScratchFiles(folder);
  // A lock file left by a killed update; one held open by a search stays.
  DeleteFileA(IndexLockPath(folder));
  RemoveDirectoryA(folder);
}

bool HoldsOtherFiles(const char* folder) {
  CSTRING search(folder);
  if (!search.AppendSubdir("*")) return false;
  WIN32_FIND_DATAA found;
  HANDLE find = FindFirstFileA(search, &found);
  if (find == INVALID_HANDLE_VALUE) return false;
  bool other = false;
  do {
    const char* name = found.cFileName;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0 ||
        std::strcmp(name, kLockFileName) == 0 || idxscratch::IsScratchName(name)) {
      continue;
    }
    other = true;
  } while (!other && FindNextFileA(find, &found));
  FindClose(find);
  return other;
}

void SweepScratch(const IDXENGINECONTEXT* context, const char* folder) {
  DeleteScratchFiles(folder);
  CSTRING search(folder);
  if (!search.AppendSubdir(idxscratch::kSearchPattern)) return;
  WIN32_FIND_DATAA found;
  HANDLE find = FindFirstFileA(search, &found);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
        !idxscratch::IsScratchName(found.cFileName)) {
      continue;
    }
    CSTRING path(folder);
    if (path.AppendSubdir(found.cFileName)) RemoveIndexFolder(context, path);
  } while (FindNextFileA(find, &found));
  FindClose(find);
}

void SweepParentOf(const IDXENGINECONTEXT* context, const char* index_dir) {
  CSTRING parent;
  if (ParentFolder(index_dir, &parent)) SweepScratch(context, parent);
}

}  // namespace idxlib
