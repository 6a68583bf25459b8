/* The layer's own registry service: a burst of reads that shares one read of
 * the store (libidxwin32, idxwin32.dll). Usable from C. */
#ifndef WIN32_REGISTRY_READS_H_
#define WIN32_REGISTRY_READS_H_

#include "win32/types.h"

W32_BEGIN_DECLS

/* Between W32_RegBeginReads and the matching W32_RegEndReads, the key opens,
 * value queries and enumerations that the calling thread makes in the store
 * that the predefined keys name at the begin all see that store as it was at
 * the first of them, and share one read lock of it instead of taking and
 * dropping one each. A change of the store by this process, and a call from
 * another thread, first end the shared read, so that they and every later
 * read see the store as it is then. Pairs nest; each begin needs its end,
 * and reads should not wait on other processes in between (a shared read
 * keeps writers of other processes from reusing the store's log). On
 * Windows both are no-ops. */
W32_API void WINAPI W32_RegBeginReads(void);
W32_API void WINAPI W32_RegEndReads(void);

W32_END_DECLS

#ifdef __cplusplus
namespace win32 {

/* A burst of registry reads of the calling thread for the lifetime of the
 * object (W32_RegBeginReads to W32_RegEndReads). Keep it around reads only,
 * never around a wait or a call to a host. */
class RegistryReadBurst {
 public:
  RegistryReadBurst() { W32_RegBeginReads(); }
  ~RegistryReadBurst() { W32_RegEndReads(); }
  RegistryReadBurst(const RegistryReadBurst&) = delete;
  RegistryReadBurst& operator=(const RegistryReadBurst&) = delete;
};

}  // namespace win32
#endif

#endif /* WIN32_REGISTRY_READS_H_ */
