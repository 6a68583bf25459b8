// Marker for the library's internal routines that its own tests call. They
// are declared only in private headers under idxlib/, never in an installed
// one, so hosts have no declaration of them.
#ifndef IDXLIB_CORE_INTERNAL_API_H_
#define IDXLIB_CORE_INTERNAL_API_H_

#define IDXLIB_INTERNAL_API __attribute__((visibility("default")))

#endif  // IDXLIB_CORE_INTERNAL_API_H_
