#include "word_counter.h"

#include <algorithm>
#include <cstring>

namespace dtss {
namespace {

constexpr uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
// Room for this many words at most is made before a file's words are seen;
// beyond it the table grows as they come.
constexpr size_t kMostExpectedWords = size_t{1} << 14;

uint64_t Load64(const char* p) {
  uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

uint64_t Load32(const char* p) {
  uint32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

size_t SlotOf(uint64_t hash, size_t mask) { return static_cast<size_t>(hash) & mask; }

}  // namespace

uint64_t HashWord(const char* data, size_t size) {
  uint64_t h = (size + 1) * kMultiplier;
  while (size > 8) {
    h = (h ^ Load64(data)) * kMultiplier;
    h ^= h >> 29;
    data += 8;
    size -= 8;
  }
  // The last one to eight bytes (the loads may overlap).
  uint64_t tail = 0;
  if (size >= 4) {
    tail = (Load32(data) << 32) | Load32(data + size - 4);
  } else if (size > 0) {
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(data);
    tail = (uint64_t{bytes[0]} << 16) | (uint64_t{bytes[size >> 1]} << 8) | bytes[size - 1];
  }
  h = (h ^ tail) * kMultiplier;
  h ^= h >> 32;
  h *= 0xD6E8FEB86659FD93ull;
  h ^= h >> 32;
  return h;
}

void WordCounter::Count(const std::string& text, FoldSettings fold, CountedWords* out) {
  out->bytes.clear();
  out->words.clear();
  Reset(std::min(text.size() / 16, kMostExpectedWords));
  if (text.size() >= 2 && std::memcmp(text.data(), kWordStreamMark, 2) == 0) {
    // Split at the blanks, as the full-text tokenizer takes a word stream.
    const char* at = text.data() + 2;
    const char* end = text.data() + text.size();
    while (at < end) {
      const char* blank = static_cast<const char*>(std::memchr(at, ' ', end - at));
      if (blank == nullptr) blank = end;
      if (blank > at) Add(at, static_cast<size_t>(blank - at), out);
      at = blank + 1;
    }
    return;
  }
  WordScanner scanner(text.data(), text.size(), fold);
  std::string word;
  size_t start = 0, end = 0;
  while (scanner.Next(&word, &start, &end)) Add(word.data(), word.size(), out);
}

void WordCounter::Reset(size_t expectedWords) {
  size_t size = 64;
  while (size < 2 * expectedWords) size <<= 1;
  // A table grown for one file of many words is not kept for the next ones.
  if (slots_.capacity() > 4 * size && slots_.capacity() > 4 * kMostExpectedWords) {
    std::vector<uint32_t>().swap(slots_);
  }
  slots_.assign(size, 0);
}

void WordCounter::Add(const char* data, size_t size, CountedWords* out) {
  const uint64_t hash = HashWord(data, size);
  const size_t mask = slots_.size() - 1;
  for (size_t i = SlotOf(hash, mask);; i = (i + 1) & mask) {
    uint32_t slot = slots_[i];
    if (slot == 0) {
      out->words.push_back(CountedWords::Word{out->bytes.size(), size, hash, 1});
      out->bytes.append(data, size);
      slots_[i] = static_cast<uint32_t>(out->words.size());
      if (2 * out->words.size() > slots_.size()) Grow(*out);
      return;
    }
    CountedWords::Word& word = out->words[slot - 1];
    if (word.hash == hash && word.size == size &&
        std::memcmp(out->bytes.data() + word.at, data, size) == 0) {
      ++word.count;
      return;
    }
  }
}

void WordCounter::Grow(const CountedWords& out) {
  slots_.assign(2 * slots_.size(), 0);
  const size_t mask = slots_.size() - 1;
  for (size_t k = 0; k < out.words.size(); ++k) {
    size_t i = SlotOf(out.words[k].hash, mask);
    while (slots_[i] != 0) i = (i + 1) & mask;
    slots_[i] = static_cast<uint32_t>(k + 1);
  }
}

}  // namespace dtss
