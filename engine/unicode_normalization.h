// Canonical composition (Unicode normalisation form C) of short texts such
// as words, so that a letter written with combining marks and the same
// letter written precomposed are one word. Tables of unicode_tables.h;
// stateless functions, safe from any thread.
#ifndef ENGINE_UNICODE_NORMALIZATION_H_
#define ENGINE_UNICODE_NORMALIZATION_H_

#include <cstdint>
#include <vector>

namespace dtss {

// False when normalisation form C leaves cp as it is whatever stands
// around it; true for the characters composition may replace, reorder or
// join with their neighbours. Every code point below U+0300 gives false.
bool MayChangeUnderNfc(uint32_t cp);

// Replaces *text by its normalisation form C. Unassigned and invalid code
// points are kept as they are.
void ComposeNfc(std::vector<uint32_t>* text);

}  // namespace dtss

#endif  // ENGINE_UNICODE_NORMALIZATION_H_
