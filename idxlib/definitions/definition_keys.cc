/*
 * Finds the name of the definition key at one position, opening and closing the definitions key on
 * each call, and uses the last error to part the end of the keys from a failing registry.
 */
#include "definitions/definition_keys.h"

#include "definitions/indexing_key.h"
#include "resources/string_ids.h"
#include "win32/errors.h"
#include "win32/registry.h"

namespace idxlib {

bool DefinitionKeyAt(HINSTANCE instance, unsigned int position, CSTRING* name) {
  *name = "";
  HKEY key = Reg_OpenExistingIndexingKey(
      instance, MAKEINTRESOURCEA(kIdsKeyIndexDefinitions), nullptr, nullptr);
  if (key == nullptr) {
    // No definitions key: no definitions.
    if (GetLastError() == ERROR_FILE_NOT_FOUND) SetLastError(ERROR_NO_MORE_ITEMS);
    return false;
  }
  const bool found = name->RegEnumKeyA(key, position) != 0;
  // Taken before the key is closed, as closing may change the last error.
  const DWORD error = GetLastError();
  Reg_CloseIndexingKey(key);
  if (found) return name->GetStrLen() != 0;
  SetLastError(error);
  return false;
}

}  // namespace idxlib
