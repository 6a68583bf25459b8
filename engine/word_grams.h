// The three-byte pieces ("grams") of the index's words. The word list keeps,
// for each gram, the blocks of the list holding a word with that gram, so
// that a pattern with an inner or final run of literal bytes reads only the
// blocks that can hold a match. Pure functions; thread-safe.
#ifndef ENGINE_WORD_GRAMS_H_
#define ENGINE_WORD_GRAMS_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace dtss {

// Appends the grams of `word` (bytes i..i+2 as b0 << 16 | b1 << 8 | b2), in
// no particular order and possibly repeated. A word under three bytes has
// none.
void AppendWordGrams(const std::string& word, std::vector<uint32_t>* grams);

// The grams that every word matching the folded `pattern` holds: those of
// each of its runs of literal bytes (between `*` and `?`) of three bytes or
// more, sorted, each once. Empty when the pattern has no such run.
std::vector<uint32_t> PatternGrams(const std::string& pattern);

// A gram's blocks are stored as ascending block numbers (from 1), each the
// difference to the one before as a little-endian base-128 number.
void AppendBlockNumber(int64_t previous, int64_t block, std::string* list);
// False when `data` is not such a list (a zero or overflowing step, a cut
// number); *blocks then holds what decoded before.
bool DecodeBlockNumbers(const void* data, size_t size, std::vector<int64_t>* blocks);

}  // namespace dtss

#endif  // ENGINE_WORD_GRAMS_H_
