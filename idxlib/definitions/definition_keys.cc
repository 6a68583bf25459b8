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
  if (key == nullptr) return false;
  name->RegEnumKeyA(key, position);
  Reg_CloseIndexingKey(key);
  return name->GetStrLen() != 0;
}

}  // namespace idxlib
