// Walking the registered definitions: the names of the definition keys in
// registry order, read until the enumeration of keys itself ends. A key
// whose definition cannot be read (no file path, a missing or incomplete
// file) is passed over, so that one damaged entry never hides the others.
// No state; caller's thread only.
#ifndef IDXLIB_DEFINITIONS_DEFINITION_KEYS_H_
#define IDXLIB_DEFINITIONS_DEFINITION_KEYS_H_

#include "baseutil/cstring.h"
#include "core/internal_api.h"
#include "idxlib/cidxdef.h"
#include "win32/types.h"

namespace idxlib {

// The name of the definition key at `position` into *name: true while there
// is a key there, false once the positions are past the last key (or the
// definitions key cannot be opened or enumerated). *name is empty after
// false.
IDXLIB_INTERNAL_API bool DefinitionKeyAt(HINSTANCE instance, unsigned int position, CSTRING* name);

// Calls visit(definition) for every registered definition that reads, in
// registry order, each read into a fresh CIDXDEF; entries that do not read
// are skipped. Stops early when visit returns false.
template <typename Visit>
void ForEachReadableDefinition(HINSTANCE instance, Visit visit) {
  CSTRING name;
  for (unsigned int position = 0; DefinitionKeyAt(instance, position, &name); ++position) {
    // A fresh definition each time: a read leaves members it lacks unchanged.
    CIDXDEF definition;
    if (!definition.Reg_ReadDefinition(static_cast<const char*>(name))) continue;
    if (!visit(definition)) return;
  }
}

}  // namespace idxlib

#endif  // IDXLIB_DEFINITIONS_DEFINITION_KEYS_H_
