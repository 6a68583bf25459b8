// Counts the distinct words of one file as the full-text table takes them,
// into a compact form that moves cheaply to the thread gathering the files
// of each word: the words' bytes in one string, and per word its place
// there, its count and its hash (so that no later step hashes it again).
// A WordCounter is used by one thread at a time; CountedWords is a value.
#ifndef ENGINE_WORD_COUNTER_H_
#define ENGINE_WORD_COUNTER_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tokenizer.h"

namespace dtss {

// A hash of a word's bytes for tables held in memory. Not stored: it may
// differ between builds.
uint64_t HashWord(const char* data, size_t size);

struct CountedWords {
  struct Word {
    size_t at;      // the word's first byte in `bytes`
    size_t size;    // its length in bytes (at least 1)
    uint64_t hash;  // HashWord of the word
    int64_t count;  // how often it stands in the file (at least 1)
  };
  std::string bytes;        // the distinct words, one after another
  std::vector<Word> words;  // in the order first seen, each word once

  std::string_view Text(const Word& word) const {
    return std::string_view(bytes.data() + word.at, word.size);
  }
};

class WordCounter {
 public:
  // Replaces *out with the words of `text`: a word stream split at its
  // blanks, any other text split by the tokenizer with `fold`. Keeps its
  // table's room for the next file.
  void Count(const std::string& text, FoldSettings fold, CountedWords* out);

 private:
  void Reset(size_t expectedWords);
  void Add(const char* data, size_t size, CountedWords* out);
  void Grow(const CountedWords& out);

  // Per slot 0 (free) or the index of a word in out->words plus 1; a power
  // of two in size, at most half full.
  std::vector<uint32_t> slots_;
};

}  // namespace dtss

#endif  // ENGINE_WORD_COUNTER_H_
