// A burst of registry reads on the calling thread for the lifetime of the
// object: the reads in between share one read of the registry store (see
// W32_RegBeginReads). Keep it around reads only, never around a wait or a
// call to the host.
#ifndef IDXLIB_CORE_REGISTRY_READ_BURST_H_
#define IDXLIB_CORE_REGISTRY_READ_BURST_H_

#include "win32/win32.h"

namespace idxlib {

class RegistryReadBurst {
 public:
  RegistryReadBurst() { W32_RegBeginReads(); }
  ~RegistryReadBurst() { W32_RegEndReads(); }
  RegistryReadBurst(const RegistryReadBurst&) = delete;
  RegistryReadBurst& operator=(const RegistryReadBurst&) = delete;
};

}  // namespace idxlib

#endif  // IDXLIB_CORE_REGISTRY_READ_BURST_H_
