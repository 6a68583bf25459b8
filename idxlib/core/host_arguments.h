// The checks of what a host hands to an entry point: texts, and the
// library's own objects as a host passes them back (handles,
// definitions, lists). None faults, whatever the pointer, and none calls a
// member of an object before it has found the object sound, so a forged
// object is never called through. Safe from any thread.
#ifndef IDXLIB_CORE_HOST_ARGUMENTS_H_
#define IDXLIB_CORE_HOST_ARGUMENTS_H_

#include <cstddef>
#include <cstdint>

#include "core/internal_api.h"

class CBASE;
class CIDXDEF;
class CIDXREG;
class CINDEX;
class CLIST;

namespace idxlib {

// The longest text a host may hand in, its terminator not counted: 16 MiB
// less one byte. Type and location sets of many thousand entries fit.
constexpr size_t kMaxHostTextLength = (size_t{16} << 20) - 1;

// True when `text` can be read up to its terminator and holds at most
// kMaxHostTextLength characters before it. False for null, for a text that
// runs into memory that cannot be read, and for a longer one.
IDXLIB_INTERNAL_API bool IsHostText(const char* text);
// True for null (an argument that may be left out) and for a host text.
IDXLIB_INTERNAL_API bool IsHostTextOrNull(const char* text);

// True when `handle` is writable memory of a CINDEX's size whose context
// carries the context signature and names this very handle as its owner,
// whether or not the engine loaded: a handle that INDEX_New made and that
// is still alive. A handle whose context could not be allocated fails too.
IDXLIB_INTERNAL_API bool IsLiveHandle(const CINDEX* handle);

// True when `object` is writable memory of a CBASE's size carrying "BASE"
// (CBASE's validity): an object of some class of the base utility family.
IDXLIB_INTERNAL_API bool IsLiveObject(const CBASE* object);

// The signature word of `object`, or 0 when its CBASE part cannot be read.
IDXLIB_INTERNAL_API uint32_t SignatureOf(const CBASE* object);

// True when `definition` is writable memory of a CIDXDEF's size carrying
// "BASE" whose private record is writable and carries "IXDF" (CIDXDEF's
// validity).
IDXLIB_INTERNAL_API bool IsLiveDefinition(const CIDXDEF* definition);

// The same for a CIDXREG: its own private record carries "IXRG".
IDXLIB_INTERNAL_API bool IsLiveIndexRegistry(const CIDXREG* registry);

// True when `list` is writable memory of a CLIST's size carrying "BASE"
// (CLIST's validity, with the whole object probed). False for null.
IDXLIB_INTERNAL_API bool IsLiveList(const CLIST* list);

}  // namespace idxlib

#endif  // IDXLIB_CORE_HOST_ARGUMENTS_H_
