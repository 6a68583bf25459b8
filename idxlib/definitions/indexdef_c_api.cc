// The plain functions over CIDXDEF for hosts that cannot use the class. A
// handle is probed before it is used as an object, so a null or stale
// handle gets the failure answer instead of a fault.
#include <new>

#include "idxlib/cidxdef.h"
#include "idxlib/idxlib_c.h"
#include "win32/probes.h"

namespace {

// The answer for a handle that holds no live definition: read-only, and
// valid for the life of the process.
const char kNoDescription[] = "";

// True when `definition` is writable memory of a definition's size whose
// CBASE part carries its signature: an object that may be used and deleted.
bool IsLiveObject(CIDXDEF* definition) {
  if (IsBadWritePtr(definition, sizeof(CIDXDEF))) return false;
  return definition->IsValidcBase() != 0;
}

}  // namespace

extern "C" CIDXDEF* INDEXDEF_New(void) { return new (std::nothrow) CIDXDEF(); }

extern "C" void INDEXDEF_Delete(CIDXDEF* definition) {
  // An object whose signature is gone is not known to be a definition; it
  // is left alone rather than freed.
  if (IsLiveObject(definition)) delete definition;
}

extern "C" int INDEXDEF_Reg_ReadDefinition(CIDXDEF* definition, const char* short_name) {
  if (!IsLiveObject(definition)) return 0;
  return definition->Reg_ReadDefinition(short_name);
}

extern "C" char* INDEXDEF_GetIndexDescription(CIDXDEF* definition) {
  if (!IsLiveObject(definition) || !definition->IsValid()) {
    return const_cast<char*>(kNoDescription);
  }
  return definition->IndexDescription;
}
