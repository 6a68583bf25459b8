// The index operations that hosts call on a CINDEX: the definition level
// (create, update, rebuild, delete, keeping the registry entry and the
// definition file in step) and the raw level (one index job each).
#include <chrono>
#include <thread>

#include "baseutil/cfilestr.h"
#include "baseutil/cstring.h"
#include "baseutil/util.h"
#include "core/engine_context.h"
#include "core/folder_helpers.h"
#include "core/host_arguments.h"
#include "definitions/definition_entry.h"
#include "definitions/own_objects.h"
#include "definitions/short_name_check.h"
#include "idxlib/cindex.h"
#include "indexing/index_folder_removal.h"
#include "indexing/index_lock.h"
#include "indexing/job_runner.h"
#include "indexing/job_stamps.h"
#include "win32/errors.h"
#include "win32/files.h"

namespace idxlib {
namespace {

// The short form of `folder`; the string itself is converted, as the
// utility library does.
const char* ShortForm(CSTRING* folder) {
  folder->GetShortPathNameA();
  return *folder;
}

// Deletes the scratch files of the index folder, then those of the short
// form of IndexLocation (kept in the definition) with the folders that
// deletes moved aside there. Nothing but our scratch names is touched:
// IndexLocation may be any folder of the user's. REQUIRES: IndexDir is
// already in its short form, as every operation takes it before.
void DeleteIndexTempFiles(const IDXENGINECONTEXT* context, CIDXDEF* definition) {
  if (!definition->IsValid()) return;
  if (definition->IndexDir.GetStrLen() != 0) DeleteScratchFiles(definition->IndexDir);
  if (definition->IndexLocation.GetStrLen() != 0) {
    SweepScratch(context, ShortForm(&definition->IndexLocation));
  }
}

// Makes the index folder (one level only, as the registry write makes it)
// when it is missing; *made tells whether it was made here.
bool MakeIndexFolder(CIDXDEF* definition, bool* made) {
  *made = false;
  if (definition->IndexDir.GetStrLen() == 0) return false;
  if (UTIL_DirExists(definition->IndexDir)) return true;
  *made = CreateDirectoryA(definition->IndexDir, nullptr) != 0;
  return *made;
}

// Writes a new definition as Reg_WriteDefinition does, the registry entry
// last: the entry is what makes the index known, so a kill before it leaves
// no entry, and one after it an entry whose definition file is whole.
// REQUIRES: the index folder exists.
bool WriteNewDefinition(CIDXDEF* definition) {
  return definition->Ini_WriteDefinition() && definition->Reg_SetDataFileName();
}

// True when every location that the definition takes (its excluded ones
// aside) is a folder that can be reached now. A rebuild checks this before
// it starts, so that an unmounted disk never empties an index.
bool LocationsReachable(const CIDXDEF& definition) {
  CFILESTR set(static_cast<const char*>(definition.FileLocationSet));
  CSTRING spec;
  DWORD flags = 0;
  unsigned int cursor = 0;
  while (set.EnumFileSpecs(&cursor, &spec, &flags)) {
    if ((flags & kFileSpecExclude) != 0) continue;
    if (!UTIL_DirExists(spec)) return false;
  }
  return true;
}

// Takes the lock file of the definition's index folder (IndexDir becomes
// its short form) for a create, update or rebuild job. INVALID_HANDLE_VALUE when the
// definition has no folder (the lock would otherwise land in the current
// folder) or the lock cannot be had.
HANDLE TakeUpdateLock(CIDXDEF* definition, CSTRING* lock_path) {
  if (definition->IndexDir.GetStrLen() == 0) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  *lock_path = IndexLockPath(ShortForm(&definition->IndexDir));
  return TakeExclusiveIndexLock(*lock_path);
}

// TakeUpdateLock for a folder that this create has just made. Only a search
// that read the definitions before an index of the same name was deleted
// can hold its lock, and such a search lets go as soon as it finds no
// entry: the lock is tried again for a short, bounded while.
HANDLE TakeLockOfNewFolder(CIDXDEF* definition, CSTRING* lock_path) {
  constexpr int kAttempts = 50;
  constexpr auto kPause = std::chrono::milliseconds(10);
  HANDLE lock = TakeUpdateLock(definition, lock_path);
  for (int attempt = 1; lock == INVALID_HANDLE_VALUE && attempt < kAttempts; ++attempt) {
    if (ExclusiveLockFailure(GetLastError()) != CINDEXERR_INDEX_BUSY) break;
    std::this_thread::sleep_for(kPause);
    lock = TakeUpdateLock(definition, lock_path);
  }
  return lock;
}

// The create job of a definition: its sets and switches, and every
// setting of its Sensitivity bits that an index fixes when it is made.
CINDEXERR CreateFromDefinition(IDXENGINECONTEXT* context, const CIDXDEF& definition) {
  const int sensitivity = definition.Sensitivity;
  return static_cast<CINDEXERR>(RunIndexJob(
      context, definition.ShortIndexName, definition.IndexDir, definition.FileTypeSet,
      definition.FileLocationSet, definition.ScanBinaryFiles, 1, sensitivity & 2,
      sensitivity & 1, sensitivity & kSensitivityCodeWords));
}

// Keeps jobs away from an index folder while it is deleted: its lock is
// opened as a search opens it, so searches go on while no update, rebuild
// or create can start, and none that holds it now is deleted under. False
// while one holds it. A lock that cannot be opened for another reason (no
// folder, one that may only be read) is one that no job can hold either:
// true with *lock INVALID_HANDLE_VALUE.
bool KeepJobsOut(const CSTRING& index_dir, CSTRING* lock_path, HANDLE* lock) {
  *lock = INVALID_HANDLE_VALUE;
  if (index_dir.GetStrLen() == 0) return true;
  *lock_path = IndexLockPath(index_dir);
  *lock = OpenSharedIndexLock(*lock_path);
  return *lock != INVALID_HANDLE_VALUE || GetLastError() != ERROR_SHARING_VIOLATION;
}

// Moves the index folder aside while *lock keeps jobs out. Where a folder
// that holds an open file cannot be renamed, that lock is what stops it:
// it is let go and the move tried once more. A job that takes the lock in
// between holds it open in the folder as well, so the move fails then and
// the index stays whole under that job.
bool MoveAsideKeepingJobsOut(const char* index_dir, HANDLE* lock, const CSTRING& lock_path,
                             CSTRING* aside) {
  if (MoveIndexFolderAside(index_dir, aside)) return true;
  if (*lock == INVALID_HANDLE_VALUE) return false;
  ReleaseIndexLock(*lock, lock_path);
  *lock = INVALID_HANDLE_VALUE;
  return MoveIndexFolderAside(index_dir, aside);
}

// The steps of a delete once jobs are kept out: entry, folder, contents.
// Failing steps come first, and the entry goes before the files: a failure,
// or a kill, at any point leaves either the whole index with its definition
// or no entry at all (never one without its definition). *lock is let go
// once the folder has left its name (its path names nothing of ours then).
CINDEXERR DeleteWithJobsKeptOut(const IDXENGINECONTEXT* context, CIDXDEF* definition,
                                bool registered, HANDLE* lock, const CSTRING& lock_path) {
  const char* short_name = definition->ShortIndexName;
  // 1. The registry must take the change.
  if (registered && !CanWriteDefinitionEntry(short_name)) return CINDEXERR_FAILED;
  if (registered && !definition->Reg_DeleteDefinition()) return CINDEXERR_FAILED;
  // 2. The folder leaves its name in one step; searches that start later
  // find no folder and make none.
  CSTRING aside;
  if (definition->IndexDir.GetStrLen() != 0 &&
      !MoveAsideKeepingJobsOut(definition->IndexDir, lock, lock_path, &aside)) {
    // The folder cannot be removed: the entry comes back as it was.
    if (registered) definition->Reg_SetDataFileName();
    return CINDEXERR_FAILED;
  }
  if (*lock != INVALID_HANDLE_VALUE) CloseHandle(*lock);
  *lock = INVALID_HANDLE_VALUE;
  // 3. What is left is ours alone, under a scratch name; a folder that
  // also holds files of the user's goes back to its name with them.
  if (aside.GetStrLen() != 0) EmptyFolderSetAside(context, aside, definition->IndexDir);
  DeleteIndexTempFiles(context, definition);
  if (registered) return CINDEXERR_OK;
  return definition->Reg_DeleteDefinition() ? CINDEXERR_OK : CINDEXERR_FAILED;
}

}  // namespace
}  // namespace idxlib

using idxlib::IsHostText;
using idxlib::IsHostTextOrNull;
using idxlib::IsLiveDefinition;
using idxlib::ShortForm;

CINDEXERR CINDEX::CreateIndex(const char* name, const char* folder, const char* type_set,
                              const char* location_set, int scan_binary, int sensitivity_flag2,
                              int sensitivity_flag1) const {
  if (!IsValid() || !IsEngineInitialized() || !IsHostText(name) || !IsHostText(folder) ||
      !IsHostTextOrNull(type_set) || !IsHostTextOrNull(location_set)) {
    return CINDEXERR_FAILED;
  }
  return static_cast<CINDEXERR>(idxlib::RunIndexJob(context, name, folder, type_set, location_set,
                                                    scan_binary, 1, sensitivity_flag2,
                                                    sensitivity_flag1));
}

CINDEXERR CINDEX::AddFiles(const char* name, const char* folder, const char* type_set,
                           const char* location_set, int scan_binary) const {
  if (!IsValid() || !IsEngineInitialized() || !IsHostText(name) || !IsHostText(folder) ||
      !IsHostText(type_set) || !IsHostText(location_set)) {
    return CINDEXERR_FAILED;
  }
  return static_cast<CINDEXERR>(
      idxlib::RunIndexJob(context, name, folder, type_set, location_set, scan_binary, 0, 0, 1));
}

CINDEXERR CINDEX::UpdateFiles(const char* name, const char* folder, const char* type_set,
                              const char* location_set, int scan_binary) const {
  return AddFiles(name, folder, type_set, location_set, scan_binary);
}

CINDEXERR CINDEX::CreateIndexFile(CIDXDEF& definition) const {
  bool made_folder = false;
  if (!IsValid() || !IsEngineInitialized() || !IsLiveDefinition(&definition) ||
      !idxlib::MakeIndexFolder(&definition, &made_folder)) {
    return CINDEXERR_FAILED;
  }
  // The lock is taken before the definition is registered and held through
  // the job, as updates and rebuilds hold it: no search can find the new
  // index without its files, and none can hold its lock before the create.
  CSTRING lock_path;
  HANDLE lock = made_folder ? idxlib::TakeLockOfNewFolder(&definition, &lock_path)
                            : idxlib::TakeUpdateLock(&definition, &lock_path);
  if (lock == INVALID_HANDLE_VALUE) {
    CINDEXERR busy = idxlib::ExclusiveLockFailure(GetLastError());
    if (made_folder) idxlib::DiscardIndexFolder(context, definition.IndexDir);
    return busy;
  }
  if (!idxlib::WriteNewDefinition(&definition)) {
    idxlib::ReleaseIndexLock(lock, lock_path);
    // The entry may be written though its folder step failed.
    definition.Reg_DeleteDefinition();
    if (made_folder) idxlib::DiscardIndexFolder(context, definition.IndexDir);
    return CINDEXERR_FAILED;
  }
  CINDEXERR result = idxlib::CreateFromDefinition(context, definition);
  if (result >= 1) idxlib::RecordJobStamps(&definition, idxlib::JobStamps::kUpdateAndRebuild);
  // Released before a failed create is deleted: the folder goes with it.
  idxlib::ReleaseIndexLock(lock, lock_path);
  if (result < 1) {
    // Taken back as it was made, the entry first: the create knows its
    // folder, so no check that could fail stands before the removal.
    definition.Reg_DeleteDefinition();
    idxlib::DiscardIndexFolder(context, definition.IndexDir);
  }
  idxlib::DeleteIndexTempFiles(context, &definition);
  return result;
}

CINDEXERR CINDEX::UpdateIndexFile(CIDXDEF& definition) const {
  if (!IsValid() || !IsEngineInitialized() || !IsLiveDefinition(&definition)) {
    return CINDEXERR_FAILED;
  }
  CSTRING lock_path;
  HANDLE lock = idxlib::TakeUpdateLock(&definition, &lock_path);
  if (lock == INVALID_HANDLE_VALUE) return idxlib::ExclusiveLockFailure(GetLastError());
  // IndexDir is in its short form since the lock was taken.
  CINDEXERR result = AddFiles(definition.ShortIndexName, definition.IndexDir,
                              definition.FileTypeSet, definition.FileLocationSet,
                              definition.ScanBinaryFiles);
  idxlib::JobStamps stamps = idxlib::JobStamps::kUpdate;
  if (result == CINDEXERR_ENGINE_2) {
    // The folder holds no index: a create that was killed or failed before
    // its index was in place. The update builds it, as the create would
    // have, so that the definition is whole again.
    result = idxlib::CreateFromDefinition(context, definition);
    stamps = idxlib::JobStamps::kUpdateAndRebuild;
  }
  if (result >= 1) idxlib::RecordJobStamps(&definition, stamps);
  idxlib::DeleteIndexTempFiles(context, &definition);
  idxlib::ReleaseIndexLock(lock, lock_path);
  return result;
}

CINDEXERR CINDEX::RebuildIndexFile(CIDXDEF& definition) const {
  if (!IsValid() || !IsEngineInitialized() || !IsLiveDefinition(&definition)) {
    return CINDEXERR_FAILED;
  }
  // A location that cannot be reached would be dropped from the new index:
  // the old one is kept instead.
  if (!idxlib::LocationsReachable(definition)) return CINDEXERR_FAILED;
  CSTRING lock_path;
  HANDLE lock = idxlib::TakeUpdateLock(&definition, &lock_path);
  if (lock == INVALID_HANDLE_VALUE) return idxlib::ExclusiveLockFailure(GetLastError());
  // The engine builds the new index beside the old one and puts it in its
  // place in one step, so the old index stays searchable, as it was, until
  // the new one is complete; a stopped, failed or killed rebuild keeps it
  // and the definition with it.
  CINDEXERR result = idxlib::CreateFromDefinition(context, definition);
  if (result >= 1) idxlib::RecordJobStamps(&definition, idxlib::JobStamps::kUpdateAndRebuild);
  idxlib::DeleteIndexTempFiles(context, &definition);
  idxlib::ReleaseIndexLock(lock, lock_path);
  return result;
}

CINDEXERR CINDEX::DeleteIndexFile(const char* short_name) const {
  if (!IsValid() || !IsHostText(short_name)) return CINDEXERR_FAILED;
  // A name from a host may hold path parts; it must never steer the
  // deletion into another folder.
  if (!idxlib::IsUsableShortName(short_name)) return CINDEXERR_FAILED;
  CIDXDEF definition;
  if (!definition.IsValid()) return CINDEXERR_FAILED;
  bool registered = definition.Reg_ReadDefinition(short_name) != 0;
  CSTRING recorded = idxlib::RegisteredIndexDir(short_name);
  if (recorded.GetStrLen() != 0) {
    // The folder is the one that the entry records, also when the
    // definition file cannot be read (gone with its folder, for instance)
    // or a read of it failed part way and named another.
    if (!registered) registered = definition.Reg_GetDataFileName(short_name) != 0;
    definition.ShortIndexName = short_name;
    definition.IndexDir = recorded;
  } else if (!registered) {
    CSTRING base = idxlib::OwnIndexBaseDir(context->indexRegistry);
    // Without a base directory the made-up folder would be the name alone,
    // a folder of the current one: nothing there is the index's to delete.
    if (base.GetStrLen() == 0) return CINDEXERR_FAILED;
    definition.ShortIndexName = short_name;
    definition.IndexLocation = base;
    definition.IndexDir = base;
    definition.IndexDir.AppendSubdir(short_name);
  }
  if (definition.IndexDir.GetStrLen() != 0) ShortForm(&definition.IndexDir);
  CSTRING lock_path;
  HANDLE lock = INVALID_HANDLE_VALUE;
  if (!idxlib::KeepJobsOut(definition.IndexDir, &lock_path, &lock)) return CINDEXERR_INDEX_BUSY;
  CINDEXERR result =
      idxlib::DeleteWithJobsKeptOut(context, &definition, registered, &lock, lock_path);
  if (lock != INVALID_HANDLE_VALUE) idxlib::ReleaseIndexLock(lock, lock_path);
  return result;
}
