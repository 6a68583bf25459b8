// What the index operations read and test of a definition's registry entry
// beyond the members of CIDXDEF: the index folder recorded in it, and
// whether the entry can be written. Each call opens the key for itself and
// closes it before it returns; no state.
#ifndef IDXLIB_DEFINITIONS_DEFINITION_ENTRY_H_
#define IDXLIB_DEFINITIONS_DEFINITION_ENTRY_H_

#include "baseutil/cstring.h"

namespace idxlib {

// The index folder recorded in the registry entry of `short_name` (its
// "Index Location" value), which survives a lost definition file. Empty
// when there is no entry or no such value (last error ERROR_FILE_NOT_FOUND)
// or when the registry fails (another code).
CSTRING RegisteredIndexDir(const char* short_name);

// True when the registry entry of `short_name` exists and can be written:
// its definition-file value is written again as it stands. False, with the
// entry unchanged, when the registry refuses.
bool CanWriteDefinitionEntry(const char* short_name);

// The key name of the definition entry at `position` of the registry's
// enumeration order; empty at or past the end (or when the registry fails).
CSTRING RegisteredNameAt(unsigned int position);

}  // namespace idxlib

#endif  // IDXLIB_DEFINITIONS_DEFINITION_ENTRY_H_
