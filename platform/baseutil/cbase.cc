// CBASE's own members: the signature word and the validity test.
#include "baseutil/cbase.h"

#include "win32/probes.h"

CBASE::CBASE() : signature(kBaseSignature) {}

CBASE::CBASE(const CBASE& source) : signature(source.signature) {}

CBASE& CBASE::operator=(const CBASE& source) {
  signature = source.signature;
  return *this;
}

CBASE::~CBASE() {}

int CBASE::IsValidcBase() const {
  // The probe rejects a null `this` as well: hosts call this through
  // pointers they have not checked, and the compiler may assume that `this`
  // is never null, so an explicit comparison could be dropped.
  if (IsBadWritePtr(const_cast<CBASE*>(this), sizeof(CBASE))) return 0;
  return signature == kBaseSignature ? 1 : 0;
}
