// The index operations that hosts call on a CINDEX: the definition level
// (create, update, rebuild, delete, keeping the registry entry and the
// definition file in step) and the raw level (one index job each).
#include "baseutil/cstring.h"
#include "core/engine_context.h"
#include "core/folder_helpers.h"
#include "definitions/definition_scratch.h"
#include "definitions/short_name_check.h"
#include "idxlib/cindex.h"
#include "indexing/index_lock.h"
#include "indexing/job_runner.h"
#include "win32/errors.h"
#include "win32/files.h"
#include "win32/time.h"

namespace idxlib {
namespace {

// The short form of `folder`; the string itself is converted, as the
// utility library does.
const char* ShortForm(CSTRING* folder) {
  folder->GetShortPathNameA();
  return *folder;
}

// Deletes "*.tmp" in the index folder, then in the short form of
// IndexLocation (kept in the definition). REQUIRES: IndexDir is already in
// its short form, as every operation takes it before.
void DeleteIndexTempFiles(CIDXDEF* definition) {
  if (!definition->IsValid()) return;
  DeleteMatchingFiles(definition->IndexDir, "*.tmp");
  DeleteMatchingFiles(ShortForm(&definition->IndexLocation), "*.tmp");
}

// Takes the lock file of the definition's index folder (IndexDir becomes
// its short form) for an update or rebuild. INVALID_HANDLE_VALUE when the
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

}  // namespace
}  // namespace idxlib

using idxlib::ShortForm;

CINDEXERR CINDEX::CreateIndex(const char* name, const char* folder, const char* type_set,
                              const char* location_set, int scan_binary, int sensitivity_flag2,
                              int sensitivity_flag1) const {
  if (!IsValid() || !IsEngineInitialized() || name == nullptr || folder == nullptr) {
    return CINDEXERR_FAILED;
  }
  return static_cast<CINDEXERR>(idxlib::RunIndexJob(context, name, folder, type_set, location_set,
                                                    scan_binary, 1, sensitivity_flag2,
                                                    sensitivity_flag1));
}

CINDEXERR CINDEX::AddFiles(const char* name, const char* folder, const char* type_set,
                           const char* location_set, int scan_binary) const {
  if (!IsValid() || !IsEngineInitialized() || name == nullptr || folder == nullptr ||
      type_set == nullptr || location_set == nullptr) {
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
  if (!IsValid() || !IsEngineInitialized() || !definition.IsValid() ||
      !definition.Reg_WriteDefinition()) {
    return CINDEXERR_FAILED;
  }
  int sensitivity = definition.Sensitivity;
  CINDEXERR result =
      CreateIndex(definition.ShortIndexName, ShortForm(&definition.IndexDir), definition.FileTypeSet,
                  definition.FileLocationSet, 1, sensitivity & 2, sensitivity & 1);
  if (result < 1) {
    DeleteIndexFile(definition.ShortIndexName);
  } else {
    GetLocalTime(&definition.LastUpdate);
    GetLocalTime(&definition.LastRebuild);
    definition.Reg_WriteDefinition();
  }
  idxlib::DeleteIndexTempFiles(&definition);
  return result;
}

CINDEXERR CINDEX::UpdateIndexFile(CIDXDEF& definition) const {
  if (!IsValid() || !IsEngineInitialized() || !definition.IsValid()) return CINDEXERR_FAILED;
  CSTRING lock_path;
  HANDLE lock = idxlib::TakeUpdateLock(&definition, &lock_path);
  if (lock == INVALID_HANDLE_VALUE) return idxlib::ExclusiveLockFailure(GetLastError());
  // IndexDir is in its short form since the lock was taken.
  CINDEXERR result = AddFiles(definition.ShortIndexName, definition.IndexDir,
                              definition.FileTypeSet, definition.FileLocationSet,
                              definition.ScanBinaryFiles);
  if (result >= 1) {
    GetLocalTime(&definition.LastUpdate);
    definition.Reg_WriteDefinition();
  }
  idxlib::DeleteIndexTempFiles(&definition);
  idxlib::ReleaseIndexLock(lock, lock_path);
  return result;
}

CINDEXERR CINDEX::RebuildIndexFile(CIDXDEF& definition) const {
  if (!IsValid() || !IsEngineInitialized() || !definition.IsValid()) return CINDEXERR_FAILED;
  CSTRING lock_path;
  HANDLE lock = idxlib::TakeUpdateLock(&definition, &lock_path);
  if (lock == INVALID_HANDLE_VALUE) return idxlib::ExclusiveLockFailure(GetLastError());
  CINDEXERR result = DeleteIndexFile(definition.ShortIndexName);
  if (result >= 1) {
    result = CreateIndexFile(definition);
    // A failed or cancelled create removed the definition with its half-made
    // index; the definition itself must survive so that the index can be
    // rebuilt again. Its time stamps are still the old ones.
    if (result < 1) definition.Reg_WriteDefinition();
  }
  idxlib::ReleaseIndexLock(lock, lock_path);
  return result;
}

CINDEXERR CINDEX::DeleteIndexFile(const char* short_name) const {
  if (!IsValid() || short_name == nullptr) return CINDEXERR_FAILED;
  // A name from a host may hold path parts; it must never steer the
  // deletion into another folder.
  if (!idxlib::IsUsableShortName(short_name)) return CINDEXERR_FAILED;
  CIDXDEF definition;
  if (!definition.Reg_ReadDefinition(short_name)) {
    CSTRING base = context->indexRegistry.GetIndexBaseDir();
    // Without a base directory the made-up folder would be the name alone,
    // a folder of the current one: nothing there is the index's to delete.
    if (base.GetStrLen() == 0) return CINDEXERR_FAILED;
    definition.ShortIndexName = short_name;
    definition.IndexLocation = base;
    definition.IndexDir = base;
    definition.IndexDir.AppendSubdir(short_name);
  }
  if (definition.IndexDir.GetStrLen() == 0) return CINDEXERR_FAILED;
  const char* index_dir = ShortForm(&definition.IndexDir);
  idxlib::DeleteIndexTempFiles(&definition);
  idxlib::DeleteMatchingFiles(index_dir, "*.ini");
  // Scratch files of definition writers that were killed before renaming.
  idxlib::DeleteMatchingFiles(index_dir, idxlib::kDefinitionScratchPattern);
  int16_t result = -1;
  context->engine.deleteIndex(index_dir, &result);
  idxlib::DeleteMatchingFiles(index_dir, "*.ix");
  RemoveDirectoryA(index_dir);
  return definition.Reg_DeleteDefinition() ? CINDEXERR_OK : CINDEXERR_FAILED;
}
