// Removing an index folder in steps that a kill cannot leave half done: the
// folder is first moved aside to a scratch name in its parent (one rename),
// then emptied of the library's and the engine's files and removed. A
// folder left under a scratch name by a kill, or kept by a file that
// another process holds open, is swept by the next operation in that
// parent. No state; runs on the caller's thread.
#ifndef IDXLIB_INDEXING_INDEX_FOLDER_REMOVAL_H_
#define IDXLIB_INDEXING_INDEX_FOLDER_REMOVAL_H_

#include "baseutil/cstring.h"
#include "core/engine_context.h"

namespace idxlib {

// Renames the folder `index_dir` to a free scratch name in its own parent,
// stored in *aside. True with an empty *aside when there is no such folder;
// false, with nothing changed, when the folder cannot be moved (its parent
// cannot be written, or, on Windows, a file in it is open).
bool MoveIndexFolderAside(const char* index_dir, CSTRING* aside);

// Deletes what the library and the engine keep in `folder` (the engine's
// index through `context`, "*.ix" and "*.ini" files, the lock file, scratch
// files), then the folder when nothing else is left in it. Files of other
// kinds stay, and so does the folder that holds them.
void RemoveIndexFolder(const IDXENGINECONTEXT* context, const char* folder);

// True when `folder` holds anything but the lock file and scratch names:
// files that are not the library's to delete.
bool HoldsOtherFiles(const char* folder);

// Deletes the scratch files at the top of `folder` and removes its scratch
// folders as RemoveIndexFolder does. Nothing else is touched.
void SweepScratch(const IDXENGINECONTEXT* context, const char* folder);

}  // namespace idxlib

#endif  // IDXLIB_INDEXING_INDEX_FOLDER_REMOVAL_H_
