// Walking the registered definitions: the names of the definition keys in
// registry order, read until the enumeration of keys itself ends. A key
// whose definition is not there (no file path, a missing or incomplete
// file) is passed over, so that one damaged entry never hides the others;
// a registry or file call that fails ends the walk as a failure, so that a
// definition that is there is never taken for one that is not.
// No state; caller's thread only.
#ifndef IDXLIB_DEFINITIONS_DEFINITION_KEYS_H_
#define IDXLIB_DEFINITIONS_DEFINITION_KEYS_H_

#include "baseutil/cstring.h"
#include "core/internal_api.h"
#include "definitions/own_objects.h"
#include "idxlib/cidxdef.h"
#include "win32/errors.h"
#include "win32/types.h"

namespace idxlib {

// The name of the definition key at `position` into *name: true while there
// is a key there, false once the positions are past the last key or there
// is no definitions key (last error ERROR_NO_MORE_ITEMS), or when the
// registry fails (another code). *name is empty after false.
IDXLIB_INTERNAL_API bool DefinitionKeyAt(HINSTANCE instance, unsigned int position, CSTRING* name);

// Calls visit(definition) for every registered definition that reads, in
// registry order, each read into a fresh CIDXDEF; entries that are not there
// are skipped. Stops early when visit returns false. False when a registry
// or file call failed (the walk stops there), true otherwise.
template <typename Visit>
bool ForEachReadableDefinition(HINSTANCE instance, Visit visit) {
  CSTRING name;
  for (unsigned int position = 0; DefinitionKeyAt(instance, position, &name); ++position) {
    // A fresh definition each time: a read leaves members it lacks unchanged.
    CIDXDEF definition;
    if (!ReadOwnDefinition(&definition, static_cast<const char*>(name))) {
      if (GetLastError() != ERROR_FILE_NOT_FOUND) return false;
      continue;
    }
    if (!visit(definition)) return true;
  }
  return GetLastError() == ERROR_NO_MORE_ITEMS;
}

}  // namespace idxlib

#endif  // IDXLIB_DEFINITIONS_DEFINITION_KEYS_H_
