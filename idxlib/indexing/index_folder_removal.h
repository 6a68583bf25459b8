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
// stored in *aside. True with an empty *aside when there is surely no such
// folder; false, with nothing changed, when the folder cannot be moved (its
// parent cannot be written, or, on Windows, a file in it is open) or when
// whether it is there cannot be told.
bool MoveIndexFolderAside(const char* index_dir, CSTRING* aside);

// Empties the folder `aside` that MoveIndexFolderAside made of `index_dir`
// as RemoveIndexFolder does, in a second pass when the first left files;
// one that still holds files of the user's goes back to its name with them.
void EmptyFolderSetAside(const IDXENGINECONTEXT* context, const char* aside,
                         const char* index_dir);

// Removes the folder `index_dir` that the caller knows to be there (made by
// a create that failed), with no check that could fail first: it leaves its
// name for a scratch one and is emptied there, or, when it cannot be moved,
// emptied in place. Files of the user's keep it at its name; what cannot be
// deleted now under the scratch name is swept later.
void DiscardIndexFolder(const IDXENGINECONTEXT* context, const char* index_dir);

// Deletes what the library and the engine keep in `folder` (the engine's
// index through `context`, "*.ix" and "*.ini" files, the lock file, scratch
// files), then the folder when nothing else is left in it. Only a folder
// known to be missing is skipped; one whose check fails is still emptied. Files of other
// kinds stay, and so does the folder that holds them.
void RemoveIndexFolder(const IDXENGINECONTEXT* context, const char* folder);

// True when `folder` holds anything but the lock file and scratch names:
// files that are not the library's to delete.
bool HoldsOtherFiles(const char* folder);

// Deletes the scratch files at the top of `folder` and removes its scratch
// folders as RemoveIndexFolder does. Nothing else is touched.
void SweepScratch(const IDXENGINECONTEXT* context, const char* folder);

// SweepScratch over the parent of `index_dir`, where a delete sets index
// folders aside. For the last holder of a lock that left with its folder:
// the delete could not empty that folder while the lock was held.
void SweepParentOf(const IDXENGINECONTEXT* context, const char* index_dir);

}  // namespace idxlib

#endif  // IDXLIB_INDEXING_INDEX_FOLDER_REMOVAL_H_
