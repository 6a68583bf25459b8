// What one search can carry to the engine, checked by the hosts before they
// search: the engine's request field and its filter expression hold 255
// characters each, and the library would cut a longer request silently (the
// search would look for something else) or refuse a longer filter. Pure
// functions; thread-safe.
#ifndef IDX_SEARCH_LIMITS_H_
#define IDX_SEARCH_LIMITS_H_

#include <cstddef>

#include "baseutil/cfilestr.h"

namespace idx {

constexpr size_t kMaxRequest = 255;
constexpr size_t kMaxFilter = 255;

// The length of the filter expression that the engine gets for the name
// patterns of `types`: xfilter(name "P1" name "P2" ...).
size_t FilterLength(const CFILESTR& types);

}  // namespace idx

#endif  // IDX_SEARCH_LIMITS_H_
