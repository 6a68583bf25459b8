// Folder helpers shared by the engine start, the job runner and the index
// operations: making every missing folder along a path, and deleting the
// files of one folder that match a pattern. No state; they run on the
// caller's thread and take no locks.
#ifndef IDXLIB_CORE_FOLDER_HELPERS_H_
#define IDXLIB_CORE_FOLDER_HELPERS_H_

#include "core/internal_api.h"

namespace idxlib {

// Creates each missing folder along `path`, from the first component to the
// last; failures on the way (a level that exists, the root) are ignored.
// Non-zero when `path` names a folder at the end; 0 for a null path.
IDXLIB_INTERNAL_API int CreateDirectoryPath(const char* path);

// Deletes every file of `folder` (double quotes in it are dropped) whose
// name fits the DOS pattern `pattern`; subfolders stay and are not
// entered. Files that cannot be deleted stay; a missing folder is passed
// over. Shows the wait cursor during the scan and puts the previous cursor
// back afterwards. Null arguments do nothing.
IDXLIB_INTERNAL_API void DeleteMatchingFiles(const char* folder, const char* pattern);

// Tells whether a file name (without its folder) is one of the library's
// own, which a cleaning may delete.
using FileNameTest = bool (*)(const char* name);

// As DeleteMatchingFiles, but of the files matching `pattern` only those
// whose name passes `is_ours` go (all of them for a null test).
IDXLIB_INTERNAL_API void DeleteOwnFiles(const char* folder, const char* pattern,
                                        FileNameTest is_ours);

// Deletes the scratch files at the top of `folder`: only names that
// idxscratch::IsScratchName accepts, whatever else the folder holds.
IDXLIB_INTERNAL_API void DeleteScratchFiles(const char* folder);

}  // namespace idxlib

#endif  // IDXLIB_CORE_FOLDER_HELPERS_H_
