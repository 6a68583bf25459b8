/*
 * Brings a sequence of code points to composed form in three passes: Decompose expands them into a
 * scratch vector, an insertion sort puts the marks in class order, and a last pass refills the
 * caller's vector, merging characters into the last starter through Compose. The table look-ups
 * are binary searches, so they depend on the order of the tables. MayChangeUnderNfc stands apart
 * as a range test on a single code point.
 */
#include "unicode_normalization.h"

#include <algorithm>

#include "unicode_tables.h"

namespace dtss {
namespace {

// Hangul syllables are composed and decomposed by formula.
constexpr uint32_t kHangulFirst = 0xAC00, kHangulCount = 11172;
constexpr uint32_t kLeadFirst = 0x1100, kLeadCount = 19;
constexpr uint32_t kVowelFirst = 0x1161, kVowelCount = 21;
// One below the first trailing jamo, U+11A8, so that offset 0 can mean "no trailing jamo"; the 28
// includes that case.
constexpr uint32_t kTrailFirst = 0x11A7, kTrailCount = 28;

int CombiningClass(uint32_t cp) {
  if (cp < 0x300) return 0;
  const CodeRange* end = kCombiningClass + kCombiningClassCount;
  const CodeRange* it = std::lower_bound(
      kCombiningClass, end, cp,
      [](const CodeRange& r, uint32_t v) { return r.first < v; });
  // `last` holds the class here, not the end of a range, so only an exact match counts.
  return (it != end && it->first == cp) ? static_cast<int>(it->last) : 0;
}

const CodeTriple* FindDecomposition(uint32_t cp) {
  const CodeTriple* end = kDecompositions + kDecompositionsCount;
  const CodeTriple* it = std::lower_bound(
      kDecompositions, end, cp,
      [](const CodeTriple& t, uint32_t v) { return t.x < v; });
  return (it != end && it->x == cp) ? it : nullptr;
}

void Decompose(uint32_t cp, std::vector<uint32_t>* out) {
  if (cp >= kHangulFirst && cp < kHangulFirst + kHangulCount) {
    uint32_t index = cp - kHangulFirst;
    // For U+AC1D the index is 29: lead 29 / 588 = 0, vowel 29 / 28 = 1, trail 29 % 28 = 1, giving
    // U+1100 U+1162 U+11A8.
    out->push_back(kLeadFirst + index / (kVowelCount * kTrailCount));
    out->push_back(kVowelFirst + (index % (kVowelCount * kTrailCount)) / kTrailCount);
    if (index % kTrailCount != 0) out->push_back(kTrailFirst + index % kTrailCount);
    return;
  }
  const CodeTriple* d = cp < 0xC0 ? nullptr : FindDecomposition(cp);
  if (d == nullptr) {
    out->push_back(cp);
    return;
  }
  // The table holds one level, so the parts are expanded in turn: U+1EAD gives U+1EA1 U+0302, and
  // U+1EA1 gives 'a' U+0323.
  Decompose(d->y, out);  // decompositions nest at most a few levels
  if (d->z != 0) Decompose(d->z, out);
}

// The character that `first` followed by `second` make, or 0.
uint32_t Compose(uint32_t first, uint32_t second) {
  if (first >= kLeadFirst && first < kLeadFirst + kLeadCount &&
      second >= kVowelFirst && second < kVowelFirst + kVowelCount) {
    return kHangulFirst +
           ((first - kLeadFirst) * kVowelCount + (second - kVowelFirst)) * kTrailCount;
  }
  // Only a syllable without a trailing jamo (offset divisible by 28) can take one.
  if (first >= kHangulFirst && first < kHangulFirst + kHangulCount &&
      (first - kHangulFirst) % kTrailCount == 0 && second > kTrailFirst &&
      second < kTrailFirst + kTrailCount) {
    return first + (second - kTrailFirst);
  }
  const CodeTriple* end = kCompositions + kCompositionsCount;
  const CodeTriple* it = std::lower_bound(
      kCompositions, end, std::make_pair(first, second),
      [](const CodeTriple& t, const std::pair<uint32_t, uint32_t>& v) {
        return t.x < v.first || (t.x == v.first && t.y < v.second);
      });
  return (it != end && it->x == first && it->y == second) ? it->z : 0;
}

}  // namespace

bool MayChangeUnderNfc(uint32_t cp) {
  if (cp < 0x300) return false;
  const CodeRange* end = kNfcUnstableRanges + kNfcUnstableRangesCount;
  const CodeRange* it = std::upper_bound(
      kNfcUnstableRanges, end, cp,
      [](uint32_t v, const CodeRange& r) { return v < r.first; });
  // The range before the first one starting after cp is the only one that can hold it.
  return it != kNfcUnstableRanges && cp <= (it - 1)->last;
}

void ComposeNfc(std::vector<uint32_t>* text) {
  std::vector<uint32_t> d;
  d.reserve(text->size() + 4);
  for (uint32_t cp : *text) Decompose(cp, &d);
  // Canonical order: each run of marks sorted by class, stably.
  for (size_t i = 1; i < d.size(); ++i) {
    int cls = CombiningClass(d[i]);
    if (cls == 0) continue;
    size_t j = i;
    // The strict comparison keeps marks of equal class in their order, and stops at a starter,
    // whose class 0 is never greater.
    while (j > 0 && CombiningClass(d[j - 1]) > cls) {
      std::swap(d[j - 1], d[j]);
      --j;
    }
  }
  // Composition: each character joins the last starter unless a character
  // between them is a starter or of the same or a higher class.
  text->clear();
  size_t starter = 0;
  bool haveStarter = false;
  int lastClass = 0;  // of the last character kept
  for (uint32_t cp : d) {
    int cls = CombiningClass(cp);
    if (haveStarter) {
      // A starter has been kept by now, so size() - 1 cannot wrap. Adjacency also lets a class 0
      // character join, as a Hangul vowel does.
      bool adjacent = text->size() - 1 == starter;
      if (adjacent || (lastClass != 0 && lastClass < cls)) {
        uint32_t composed = Compose((*text)[starter], cp);
        if (composed != 0) {
          (*text)[starter] = composed;
          // The joined character is not kept, so lastClass stays as it was and the next mark is
          // not blocked by it.
          continue;
        }
      }
    }
    if (cls == 0) {
      starter = text->size();
      haveStarter = true;
    }
    text->push_back(cp);
    lastClass = cls;
  }
}

}  // namespace dtss
