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

extern const CodeRange kWordRanges[];  // letters, digits, combining marks
extern const size_t kWordRangesCount;
extern const CodeRange kMarkRanges[];  // non-spacing and enclosing marks
extern const size_t kMarkRangesCount;
extern const CodeRange kLowerMap[];    // simple lower-case mapping
extern const size_t kLowerMapCount;
extern const CodeRange kAccentMap[];   // letter with marks -> base letter
extern const size_t kAccentMapCount;

}  // namespace dtss

#endif  // ENGINE_UNICODE_TABLES_H_
