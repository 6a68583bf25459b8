// The checks of what hosts hand in, kept in one place for every entry point.
#include "core/host_arguments.h"

#include <cstring>

#include "baseutil/clist.h"
#include "core/engine_context.h"
#include "definitions/private_record.h"
#include "idxlib/cidxdef.h"
#include "idxlib/cidxreg.h"
#include "idxlib/cindex.h"
#include "win32/probes.h"

// The object checks read the fields of an object that may be forged (a
// zeroed buffer, another class's object) without calling any member of it.
// The sanitizer's dynamic-type check would stop at the first field read of
// such an object, before the check could refuse it, so it is turned off
// for these functions alone.
#if defined(__GNUC__)
#define IDXLIB_READS_UNCHECKED_OBJECT __attribute__((no_sanitize("vptr")))
#else
#define IDXLIB_READS_UNCHECKED_OBJECT
#endif

namespace idxlib {

bool IsHostText(const char* text) {
  // The probe stops at the terminator; a text that goes on past the bound
  // without one passes it, and is caught by the count of its characters.
  constexpr size_t kWithTerminator = kMaxHostTextLength + 1;
  if (text == nullptr || IsBadStringPtrA(text, kWithTerminator)) return false;
  return strnlen(text, kWithTerminator) <= kMaxHostTextLength;
}

bool IsHostTextOrNull(const char* text) { return text == nullptr || IsHostText(text); }

IDXLIB_READS_UNCHECKED_OBJECT bool IsLiveHandle(const CINDEX* handle) {
  if (handle == nullptr || IsBadWritePtr(const_cast<CINDEX*>(handle), sizeof(CINDEX))) {
    return false;
  }
  const IDXENGINECONTEXT* context = handle->context;
  return HasContextSignature(context) && context->owner == handle;
}

IDXLIB_READS_UNCHECKED_OBJECT bool IsLiveObject(const CBASE* object) {
  if (IsBadWritePtr(const_cast<CBASE*>(object), sizeof(CBASE))) return false;
  return object->signature == kBaseSignature;
}

IDXLIB_READS_UNCHECKED_OBJECT uint32_t SignatureOf(const CBASE* object) {
  if (IsBadReadPtr(object, sizeof(CBASE))) return 0;
  return object->signature;
}

IDXLIB_READS_UNCHECKED_OBJECT bool IsLiveDefinition(const CIDXDEF* definition) {
  if (IsBadWritePtr(const_cast<CIDXDEF*>(definition), sizeof(CIDXDEF))) return false;
  if (definition->signature != kBaseSignature) return false;
  return IsValidPrivateRecord(definition->Private, kDefinitionSignature);
}

IDXLIB_READS_UNCHECKED_OBJECT bool IsLiveIndexRegistry(const CIDXREG* registry) {
  if (IsBadWritePtr(const_cast<CIDXREG*>(registry), sizeof(CIDXREG))) return false;
  if (registry->signature != kBaseSignature) return false;
  return IsValidPrivateRecord(registry->Private, kRegistrySignature);
}

IDXLIB_READS_UNCHECKED_OBJECT bool IsLiveList(const CLIST* list) {
  if (IsBadWritePtr(const_cast<CLIST*>(list), sizeof(CLIST))) return false;
  return list->signature == kBaseSignature;
}

}  // namespace idxlib
