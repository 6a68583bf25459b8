/*
 * Creates signed heap records and later validates them through that same signature.
 */
#include "definitions/private_record.h"

#include <new>

#include "core/library_entry.h"
#include "win32/probes.h"

namespace idxlib {

IDXPRIVATE* NewPrivateRecord(uint32_t signature) {
  IDXPRIVATE* record = new (std::nothrow) IDXPRIVATE;
  if (record == nullptr) return nullptr;
  record->Instance = ModuleInstance();
  // Without an instance the caller still gets a non-null record, which then fails validation.
  record->Signature = record->Instance != nullptr ? signature : 0;
  return record;
}

bool IsValidPrivateRecord(const IDXPRIVATE* record, uint32_t signature) {
  // Must precede the Signature read, which would fault on null.
  if (IsBadWritePtr(const_cast<IDXPRIVATE*>(record), sizeof(IDXPRIVATE))) return false;
  return record->Signature == signature;
}

}  // namespace idxlib
