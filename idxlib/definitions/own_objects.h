// The library's own definitions and index registries, used without a probe:
// objects that it made itself (a local, an item of its own list, a member of
// a context it allocated), so known to be what they are. One whose private
// record could not be allocated is still refused, by its null record. A
// host's object goes through the members of CIDXDEF and CIDXREG, which
// probe it first. No state; caller's thread only.
#ifndef IDXLIB_DEFINITIONS_OWN_OBJECTS_H_
#define IDXLIB_DEFINITIONS_OWN_OBJECTS_H_

#include "core/internal_api.h"
#include "baseutil/cstring.h"
#include "idxlib/cidxdef.h"
#include "idxlib/cidxreg.h"

namespace idxlib {

// CIDXDEF::Reg_ReadDefinition(name) of the library's own `definition`;
// `name` is the library's own text too.
IDXLIB_INTERNAL_API int ReadOwnDefinition(CIDXDEF* definition, const char* name);

// CIDXDEF::Reg_GetDataFileName(name) of the library's own `definition`.
IDXLIB_INTERNAL_API int ReadOwnDataFileName(CIDXDEF* definition, const char* name);

// CIDXDEF::Ini_ReadDefinition of the library's own `definition`.
IDXLIB_INTERNAL_API int ReadOwnDefinitionFile(CIDXDEF* definition);

// CIDXDEF::operator= from `source` into `target`, both the library's own.
IDXLIB_INTERNAL_API void CopyOwnDefinition(CIDXDEF* target, const CIDXDEF& source);

// CIDXREG::GetIndexBaseDir of the library's own `registry`.
IDXLIB_INTERNAL_API CSTRING OwnIndexBaseDir(const CIDXREG& registry);

}  // namespace idxlib

#endif  // IDXLIB_DEFINITIONS_OWN_OBJECTS_H_
