// Character tables of the word tokenizer, generated from the Unicode
// database by gen_unicode_tables.py into unicode_tables.cc. Immutable data,
// safe from any thread.
#ifndef ENGINE_UNICODE_TABLES_H_
#define ENGINE_UNICODE_TABLES_H_

#include <cstddef>
#include <cstdint>

namespace dtss {

// A range [first, last] of code points, or in a map a code point `first`
// and what it maps to, `last`. Every table is sorted by `first`.
struct CodeRange {
  uint32_t first;
  uint32_t last;
};

// Three code points: in a decomposition, x stands for y followed by z (z 0
// when it stands for y alone); in a composition, x followed by y makes z.
// Sorted by x, then y.
struct CodeTriple {
  uint32_t x;
  uint32_t y;
  uint32_t z;
};

extern const CodeRange kWordRanges[];  // letters, digits, combining marks
extern const size_t kWordRangesCount;
extern const CodeRange kMarkRanges[];  // non-spacing and enclosing marks
extern const size_t kMarkRangesCount;
extern const CodeRange kLowerMap[];    // simple lower-case mapping
extern const size_t kLowerMapCount;
extern const CodeRange kAccentMap[];   // letter with marks -> base letter
extern const size_t kAccentMapCount;
extern const CodeRange kCombiningClass[];  // code point -> its non-zero class
extern const size_t kCombiningClassCount;
extern const CodeRange kNfcUnstableRanges[];  // what composition may change
extern const size_t kNfcUnstableRangesCount;
extern const CodeTriple kDecompositions[];  // canonical, one level, no Hangul
extern const size_t kDecompositionsCount;
extern const CodeTriple kCompositions[];  // sorted by the two parts
extern const size_t kCompositionsCount;

}  // namespace dtss

#endif  // ENGINE_UNICODE_TABLES_H_
