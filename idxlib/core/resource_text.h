// Texts of the library's string table. Key, value and section names are
// loaded through here each time they are needed, never written as literals.
// The caller owns each returned text; no state of its own.
#ifndef IDXLIB_CORE_RESOURCE_TEXT_H_
#define IDXLIB_CORE_RESOURCE_TEXT_H_

#include "baseutil/cstring.h"
#include "win32/types.h"

namespace idxlib {

// String `id` of instance's string table, whole; empty when it is missing
// or memory runs out.
CSTRING LoadResourceText(HINSTANCE instance, unsigned int id);

}  // namespace idxlib

#endif  // IDXLIB_CORE_RESOURCE_TEXT_H_
