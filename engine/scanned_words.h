// The words the word scanner finds in a text, in order: how the tests of
// the word rules read a text.
#ifndef ENGINE_SCANNED_WORDS_H_
#define ENGINE_SCANNED_WORDS_H_

#include <string>
#include <vector>

#include "tokenizer.h"

namespace dtss {

inline std::vector<std::string> ScannedWords(const std::string& text, FoldSettings fold) {
  std::vector<std::string> words;
  WordScanner scanner(text.data(), text.size(), fold);
  std::string word;
  size_t start, end;
  while (scanner.Next(&word, &start, &end)) words.push_back(word);
  return words;
}

}  // namespace dtss

#endif  // ENGINE_SCANNED_WORDS_H_
