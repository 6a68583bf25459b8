// CIDXDEF's registry entries: below the Indexing key, the key "Index
// Definitions" holds one key per definition, named by its short name, with
// the value of that name (the definition file's path) and the value "Index
// Location" (the index's own folder).
#include "baseutil/util.h"
#include "core/host_arguments.h"
#include "core/resource_text.h"
#include "definitions/indexing_key.h"
#include "definitions/own_objects.h"
#include "definitions/private_record.h"
#include "definitions/short_name_check.h"
#include "idxlib/cidxdef.h"
#include "resources/string_ids.h"
#include "win32/win32.h"

namespace {

using idxlib::IsUsableShortName;
using idxlib::Reg_CloseIndexingKey;

const char* DefinitionsKeyPart() { return MAKEINTRESOURCEA(idxlib::kIdsKeyIndexDefinitions); }

// A REG_SZ value of text with its terminating null.
W32_REGVALUEA TextValue(const char* name, const CSTRING& text) {
  const char* data = text;
  return {name, REG_SZ, reinterpret_cast<const BYTE*>(data), text.GetByteCount() + 1};
}

// A definition and an index name that a host hands in, each probed once;
// false, with the error set, when either cannot be used.
bool IsUsableRequest(const CIDXDEF* definition, const char* name) {
  if (!definition->IsValid()) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
  if (!idxlib::IsHostText(name)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return false;
  }
  return true;
}

}  // namespace

namespace idxlib {

int ReadOwnDataFileName(CIDXDEF* definition, const char* name) {
  if (definition->Private == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  if (!IsUsableShortName(name)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return 0;
  }
  HKEY key = Reg_OpenExistingIndexingKey(definition->Private->Instance, DefinitionsKeyPart(), name,
                                         nullptr);
  if (key == nullptr) return 0;
  CSTRING& path = definition->DataFileName;
  const bool queried = path.RegQueryValueA(key, name) != 0;
  // An empty path value is no entry either.
  if (queried && path.GetStrLen() == 0) SetLastError(ERROR_FILE_NOT_FOUND);
  const DWORD error = GetLastError();
  int found = path.GetStrLen() != 0 ? 1 : 0;
  if (found) definition->ShortIndexName = name;
  Reg_CloseIndexingKey(key);
  if (!found) SetLastError(error);
  return found;
}

int ReadOwnDefinition(CIDXDEF* definition, const char* name) {
  return ReadOwnDataFileName(definition, name) ? ReadOwnDefinitionFile(definition) : 0;
}

}  // namespace idxlib

int CIDXDEF::Reg_GetDataFileName(const char* name) {
  return IsUsableRequest(this, name) ? idxlib::ReadOwnDataFileName(this, name) : 0;
}

int CIDXDEF::Reg_SetDataFileName() {
  if (!IsValid() || !IsUsableShortName(ShortIndexName) || DataFileName.GetStrLen() == 0) return 0;
  HINSTANCE instance = Private->Instance;
  HKEY definitions = idxlib::Reg_OpenIndexingKey(instance, DefinitionsKeyPart(), nullptr, nullptr);
  if (definitions == nullptr) return 0;
  const CSTRING location_name = idxlib::LoadResourceText(instance, idxlib::kIdsIniIndexLocation);
  const W32_REGVALUEA values[] = {TextValue(ShortIndexName, DataFileName),
                                  TextValue(location_name, IndexDir)};
  // The key and both values are written in one step: a key without the
  // path of its file would be a definition that nothing can read.
  const bool written = location_name.GetStrLen() != 0 &&
                       W32_RegSetKeyValuesA(definitions, ShortIndexName, values, 2) == ERROR_SUCCESS;
  Reg_CloseIndexingKey(definitions);
  if (!written) return 0;
  // Only the last level is made: an index folder whose parent is missing
  // means a wrong IndexLocation, not one to be built.
  return UTIL_DirExists(IndexDir) || CreateDirectoryA(IndexDir, nullptr) ? 1 : 0;
}

// The definition is probed once here; the reads of its entry and its file
// then go on without probing it again.
int CIDXDEF::Reg_ReadDefinition(const char* name) {
  return IsUsableRequest(this, name) ? idxlib::ReadOwnDefinition(this, name) : 0;
}

int CIDXDEF::Reg_ReadDefinition(unsigned int index) {
  if (!IsValid()) return 0;
  HKEY key =
      idxlib::Reg_OpenExistingIndexingKey(Private->Instance, DefinitionsKeyPart(), nullptr, nullptr);
  if (key == nullptr) return 0;
  CSTRING name;
  name.RegEnumKeyA(key, index);
  Reg_CloseIndexingKey(key);
  // A key name that is not a usable short name is refused here by the read.
  if (name.GetStrLen() == 0) return 0;
  return idxlib::ReadOwnDefinition(this, static_cast<const char*>(name));
}

int CIDXDEF::Reg_WriteDefinition() {
  return Reg_SetDataFileName() ? Ini_WriteDefinition() : 0;
}

int CIDXDEF::Reg_DeleteDefinition() {
  if (!IsValid() || !IsUsableShortName(ShortIndexName)) return 0;
  HKEY key =
      idxlib::Reg_OpenExistingIndexingKey(Private->Instance, DefinitionsKeyPart(), nullptr, nullptr);
  // Without a definitions key there is nothing to delete.
  if (key == nullptr) return 1;
  int deleted = RegDeleteKeyA(key, ShortIndexName) == ERROR_SUCCESS ? 1 : 0;
  Reg_CloseIndexingKey(key);
  return deleted;
}
