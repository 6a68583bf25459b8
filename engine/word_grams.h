// The pieces ("grams") of the index's words. The word list keeps, for each
// gram, the blocks of the list holding a word with that gram, so that a
// pattern with an inner or final run of literal bytes reads only the blocks
// that can hold a match. Pure functions; thread-safe.
#ifndef ENGINE_WORD_GRAMS_H_
#define ENGINE_WORD_GRAMS_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace dtss {

// A gram as stored: three bytes b0 b1 b2 as b0 << 16 | b1 << 8 | b2, or four
// bytes as kLongGram | b0 << 24 | b1 << 16 | b2 << 8 | b3, where a word's end
// counts as a line feed after its last byte (no word holds one). Four-byte
// grams pick far fewer blocks for a long run ("utex" in 263 blocks where
// "ute" and "tex" meet in 994 of 3,183), and the end sets a final run apart
// from the same bytes inside a word.
using Gram = uint64_t;
constexpr Gram kLongGram = Gram{1} << 32;

// Appends the grams of `word` in no particular order, possibly repeated: its
// three-byte grams (none under three bytes) and, with `longGrams`, its
// four-byte ones.
void AppendWordGrams(const std::string& word, bool longGrams, std::vector<Gram>* grams);

// The same for every word of `words`, each ended by a line feed (a block of
// the word list), without taking them apart.
void AppendListGrams(const std::string& words, bool longGrams, std::vector<Gram>* grams);

// Grams that every word matching the folded `pattern` holds, sorted, each
// once; empty when the pattern has no literal run (between `*` and `?`) of
// three bytes or more. Without `longGrams` these are the three-byte grams of
// its runs; with them a run of four bytes or more (a final run counted with
// the word's end) gives its four-byte grams instead.
std::vector<Gram> PatternGrams(const std::string& pattern, bool longGrams);

// A gram's blocks are stored as ascending block numbers (from 1), each the
// difference to the one before as a little-endian base-128 number.
void AppendBlockNumber(int64_t previous, int64_t block, std::string* list);
// False when `data` is not such a list (a zero or overflowing step, a cut
// number); *blocks then holds what decoded before.
bool DecodeBlockNumbers(const void* data, size_t size, std::vector<int64_t>* blocks);

}  // namespace dtss

#endif  // ENGINE_WORD_GRAMS_H_
