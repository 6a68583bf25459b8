// Opening the library's registry keys: the Indexing key below the base
// machine key and the keys below it. Each key is opened for one operation
// and closed before it returns. No state of its own.
#ifndef IDXLIB_DEFINITIONS_INDEXING_KEY_H_
#define IDXLIB_DEFINITIONS_INDEXING_KEY_H_

#include "core/internal_api.h"
#include "win32/types.h"

namespace idxlib {

// Opens the Indexing key ("Indexing", string 501) and below it the path of
// the non-empty parts, in order. Each part is null, a text used exactly as
// written, or a string ID of instance passed in place of a text (a value
// whose upper 16 bits are 0, MAKEINTRESOURCEA). Missing keys are created.
// Null when instance is null, its string 501 is missing, or the registry
// refuses.
IDXLIB_INTERNAL_API HKEY Reg_OpenIndexingKey(HINSTANCE instance, const char* part1,
                                             const char* part2, const char* part3);

// The same key when it exists already; creates nothing below the Indexing
// key. Null when it is missing (last error ERROR_FILE_NOT_FOUND) or the
// registry refuses (another code). Reads and deletions use this, so that
// asking for a definition that is not there leaves no empty key behind.
HKEY Reg_OpenExistingIndexingKey(HINSTANCE instance, const char* part1, const char* part2,
                                 const char* part3);

// Closes a key from either opener; null does nothing.
IDXLIB_INTERNAL_API void Reg_CloseIndexingKey(HKEY key);

}  // namespace idxlib

#endif  // IDXLIB_DEFINITIONS_INDEXING_KEY_H_
