// The plain functions over CIDXDEF for hosts that cannot use the class. A
// handle is probed before it is used as an object, so a null or stale
// handle gets the failure answer instead of a fault.
#include <new>

#include "core/host_arguments.h"
#include "idxlib/cidxdef.h"
#include "idxlib/idxlib_c.h"

namespace {

// The answer for a handle that holds no live definition: read-only, and
// valid for the life of the process.
const char kNoDescription[] = "";

}  // namespace

using idxlib::IsLiveDefinition;

extern "C" CIDXDEF* INDEXDEF_New(void) { return new (std::nothrow) CIDXDEF(); }

extern "C" void INDEXDEF_Delete(CIDXDEF* definition) {
  // An object that is not a valid definition is not known to be one; it is
  // left alone rather than freed or called through. A definition whose
  // private record could not be allocated is among them: its bytes stay.
  if (IsLiveDefinition(definition)) delete definition;
}

extern "C" int INDEXDEF_Reg_ReadDefinition(CIDXDEF* definition, const char* short_name) {
  if (!IsLiveDefinition(definition)) return 0;
  return definition->Reg_ReadDefinition(short_name);
}

extern "C" char* INDEXDEF_GetIndexDescription(CIDXDEF* definition) {
  if (!IsLiveDefinition(definition)) {
    return const_cast<char*>(kNoDescription);
  }
  return definition->IndexDescription;
}
