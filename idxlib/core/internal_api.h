// Marker for the library's internal routines that its own tests call. They
// are declared only in private headers under idxlib/, never in an installed
// one, so hosts have no declaration of them.
#ifndef IDXLIB_CORE_INTERNAL_API_H_
#define IDXLIB_CORE_INTERNAL_API_H_

#include "idxlib/export.h"

// Exported alike: on Windows through the library's own export marker.
#if defined(_WIN32)
#define IDXLIB_INTERNAL_API IDXLIB_API
#else
#define IDXLIB_INTERNAL_API __attribute__((visibility("default")))
#endif

#endif  // IDXLIB_CORE_INTERNAL_API_H_
