/*
 * Reads and tests the registry entries of index definitions. RegisteredIndexDir and
 * CanWriteDefinitionEntry reach one entry through OpenEntry, which turns away unusable short
 * names. RegisteredNameAt passes no name and enumerates subkeys instead.
 */
#include "definitions/definition_entry.h"

#include "core/library_entry.h"
#include "core/resource_text.h"
#include "definitions/indexing_key.h"
#include "definitions/short_name_check.h"
#include "resources/string_ids.h"
#include "win32/win32.h"

namespace idxlib {
namespace {

HKEY OpenEntry(const char* short_name) {
  if (!IsUsableShortName(short_name)) return nullptr;
  return Reg_OpenExistingIndexingKey(ModuleInstance(), MAKEINTRESOURCEA(kIdsKeyIndexDefinitions),
                                     short_name, nullptr);
}

}  // namespace

CSTRING RegisteredIndexDir(const char* short_name) {
  CSTRING folder;
  // OpenEntry refuses such a name too, but sets no last error itself.
  if (!IsUsableShortName(short_name)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return folder;
  }
  HKEY key = OpenEntry(short_name);
  if (key == nullptr) return folder;
  const bool queried =
      folder.RegQueryValueA(key, LoadResourceText(ModuleInstance(), kIdsIniIndexLocation)) != 0;
  // A value that reads as empty counts as missing; a failed query keeps its own code.
  if (queried && folder.GetStrLen() == 0) SetLastError(ERROR_FILE_NOT_FOUND);
  // Saved because closing the key may change the last error.
  const DWORD error = GetLastError();
  Reg_CloseIndexingKey(key);
  SetLastError(error);
  return folder;
}

bool CanWriteDefinitionEntry(const char* short_name) {
  HKEY key = OpenEntry(short_name);
  if (key == nullptr) return false;
  CSTRING file;
  file.RegQueryValueA(key, short_name);
  const char* data = file;
  // An empty value is not written back. The + 1 stores the terminating null, so "a.ini" goes out
  // as 6 bytes.
  bool written = file.GetStrLen() != 0 &&
                 RegSetValueExA(key, short_name, 0, REG_SZ, reinterpret_cast<const BYTE*>(data),
                                file.GetByteCount() + 1) == ERROR_SUCCESS;
  Reg_CloseIndexingKey(key);
  return written;
}

CSTRING RegisteredNameAt(unsigned int position) {
  CSTRING name;
  HKEY key = Reg_OpenExistingIndexingKey(ModuleInstance(),
                                         MAKEINTRESOURCEA(kIdsKeyIndexDefinitions), nullptr, nullptr);
  if (key == nullptr) return name;
  name.RegEnumKeyA(key, position);
  Reg_CloseIndexingKey(key);
  return name;
}

}  // namespace idxlib
