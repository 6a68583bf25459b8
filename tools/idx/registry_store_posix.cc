// The registry store on POSIX: the platform layer itself finds the store
// that IDXLIB_REGISTRY names, for idx and every other host alike.
#include "exit_status.h"
#include "registry_store.h"

namespace idx {

int UseRegistryNamedByEnvironment() { return kExitOk; }

}  // namespace idx
