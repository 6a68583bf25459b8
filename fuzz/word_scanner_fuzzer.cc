// Fuzzes the word tokenizer. The input's first byte chooses the fold
// settings, the rest is the text. Checks that the scan a byte at a time and
// the scan a character at a time give the same words, that the word stream
// holds exactly those words, and that the words are stable: scanning the
// words again, blank-separated, gives them back (composition and folding
// are idempotent, and each word is whole).
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "tokenizer.h"

namespace {

std::vector<std::string> Words(const std::string& text, dtss::FoldSettings fold,
                               bool byCharacter) {
  std::vector<std::string> words;
  dtss::WordScanner scanner(text.data(), text.size(), fold);
  std::string word;
  size_t start, end;
  while (byCharacter ? scanner.NextByCharacter(&word, &start, &end)
                     : scanner.Next(&word, &start, &end)) {
    FUZZ_CHECK(start < end && end <= text.size());
    FUZZ_CHECK(!word.empty() && word.size() <= dtss::kMaxWordBytes);
    words.push_back(word);
  }
  return words;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  dtss::FoldSettings fold{(data[0] & 1) != 0, (data[0] & 2) != 0, (data[0] & 4) != 0};
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::vector<std::string> words = Words(text, fold, false);
  FUZZ_CHECK(words == Words(text, fold, true));
  std::string joined;
  for (const std::string& w : words) joined += w + " ";
  std::string stream;
  FUZZ_CHECK(dtss::MakeWordStream(text, fold, &stream) == words.size());
  FUZZ_CHECK(stream == std::string(dtss::kWordStreamMark, 2) + joined);
  FUZZ_CHECK(Words(joined, fold, false) == words);
  return 0;
}
