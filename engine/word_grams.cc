/*
 * Cuts words, whole blocks of words and search patterns into grams, and encodes and decodes the
 * block lists kept for them. Words and patterns must be cut by the same rules: a pattern may only
 * yield grams that every matching word yields too, or blocks holding matches would be passed over.
 */
#include "word_grams.h"

#include <algorithm>

#include "base128.h"

namespace dtss {

namespace {

constexpr char kWordEnd = '\n';

// The bytes are read as unsigned, so that one above 0x7F does not spread its sign over the gram's
// upper bits.
void AppendShortGrams(const std::string& bytes, std::vector<Gram>* grams) {
  const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
  for (size_t i = 0; i + 3 <= bytes.size(); ++i) {
    grams->push_back(Gram{b[i]} << 16 | Gram{b[i + 1]} << 8 | b[i + 2]);
  }
}

// The four-byte grams of `bytes`, a word or a run with its end marked.
void AppendLongGrams(const std::string& bytes, std::vector<Gram>* grams) {
  const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
  for (size_t i = 0; i + 4 <= bytes.size(); ++i) {
    grams->push_back(kLongGram | Gram{b[i]} << 24 | Gram{b[i + 1]} << 16 |
                     Gram{b[i + 2]} << 8 | b[i + 3]);
  }
}

}  // namespace

void AppendWordGrams(const std::string& word, bool longGrams, std::vector<Gram>* grams) {
  AppendShortGrams(word, grams);
  // "lock" gives "lock" and "ock" with the end; the three-byte grams above are taken without the
  // end.
  if (longGrams) AppendLongGrams(word + kWordEnd, grams);
}

void AppendListGrams(const std::string& words, bool longGrams, std::vector<Gram>* grams) {
  // Every three bytes without a line feed are a word's; with longGrams so
  // are four whose first three hold none (the fourth may be its end).
  const auto* b = reinterpret_cast<const unsigned char*>(words.data());
  const size_t n = words.size();
  for (size_t i = 0; i + 3 <= n; ++i) {
    if (b[i] == kWordEnd || b[i + 1] == kWordEnd) continue;
    if (b[i + 2] == kWordEnd) continue;
    grams->push_back(Gram{b[i]} << 16 | Gram{b[i + 1]} << 8 | b[i + 2]);
    // A last word without its line feed would lack the gram that holds its end.
    if (longGrams && i + 4 <= n) {
      grams->push_back(kLongGram | Gram{b[i]} << 24 | Gram{b[i + 1]} << 16 |
                       Gram{b[i + 2]} << 8 | b[i + 3]);
    }
  }
}

std::vector<Gram> PatternGrams(const std::string& pattern, bool longGrams) {
  std::vector<Gram> grams;
  std::string run;
  // Runs one step past the pattern's end, so that a final run is closed like one before a
  // wildcard.
  for (size_t i = 0; i <= pattern.size(); ++i) {
    if (i < pattern.size() && pattern[i] != '*' && pattern[i] != '?') {
      run += pattern[i];
      continue;
    }
    // A run that ends the pattern ends every matching word.
    if (longGrams && i == pattern.size() && !run.empty()) run += kWordEnd;
    // "*ock" makes the run "ock" plus the end, one four-byte gram. "*ck" with its end has only
    // three bytes and gives none: words have no three-byte gram with the end in it, so asking for
    // one would find nothing.
    if (longGrams && run.size() >= 4) {
      AppendLongGrams(run, &grams);
    } else if (!run.empty() && run.back() != kWordEnd) {
      AppendShortGrams(run, &grams);
    }
    run.clear();
  }
  std::sort(grams.begin(), grams.end());
  grams.erase(std::unique(grams.begin(), grams.end()), grams.end());
  return grams;
}

// `block` must be above `previous`: an equal one gives a step of 0, which DecodeBlockNumbers
// refuses.
void AppendBlockNumber(int64_t previous, int64_t block, std::string* list) {
  AppendBase128(static_cast<uint64_t>(block - previous), list);
}

// Empty data is a valid list of no blocks. After block 2, the bytes 0x80 0x01 are a step of 0 + (1
// << 7) = 128 and give block 130.
bool DecodeBlockNumbers(const void* data, size_t size, std::vector<int64_t>* blocks) {
  blocks->clear();
  const auto* b = static_cast<const unsigned char*>(data);
  int64_t block = 0;
  size_t i = 0;
  while (i < size) {
    uint64_t step = 0;
    int shift = 0;
    for (;;) {
      // Allows six bytes, 42 bits, for a number; with `block` held to 2^40 below, the sum cannot
      // overflow.
      if (i >= size || shift > 35) return false;
      unsigned char byte = b[i++];
      step |= static_cast<uint64_t>(byte & 0x7F) << shift;
      shift += 7;
      if ((byte & 0x80) == 0) break;
    }
    if (step == 0) return false;
    block += static_cast<int64_t>(step);
    if (block > (int64_t{1} << 40)) return false;
    blocks->push_back(block);
  }
  return true;
}

}  // namespace dtss
