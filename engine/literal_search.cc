#include "literal_search.h"

#include <cstdint>
#include <cstring>

namespace dtss {

size_t FindLiteral(std::string_view text, std::string_view literal, size_t from) {
  const size_t n = text.size(), m = literal.size();
  if (m == 0) return from <= n ? from : std::string_view::npos;
  if (m > n || from > n - m) return std::string_view::npos;
  const char* data = text.data();
  const char first = literal[0], last = literal[m - 1];
  auto holdsAt = [&](size_t at) {
    return data[at] == first && data[at + m - 1] == last &&
           std::memcmp(data + at + 1, literal.data() + 1, m > 1 ? m - 2 : 0) == 0;
  };
  // A byte of `both` is zero where the run's first byte stands at that
  // place and its last byte where it would end; the test for a zero byte
  // is exact for whether there is one.
  constexpr uint64_t kOnes = 0x0101010101010101u, kHighs = 0x8080808080808080u;
  const uint64_t firsts = kOnes * static_cast<unsigned char>(first);
  const uint64_t lasts = kOnes * static_cast<unsigned char>(last);
  const size_t lastStart = n - m;
  size_t at = from;
  for (; at + 7 <= lastStart; at += 8) {
    uint64_t starts, ends;
    std::memcpy(&starts, data + at, 8);
    std::memcpy(&ends, data + at + m - 1, 8);
    const uint64_t both = (starts ^ firsts) | (ends ^ lasts);
    if (((both - kOnes) & ~both & kHighs) == 0) continue;
    for (size_t k = 0; k < 8; ++k) {
      if (holdsAt(at + k)) return at + k;
    }
  }
  for (; at <= lastStart; ++at) {
    if (holdsAt(at)) return at;
  }
  return std::string_view::npos;
}

}  // namespace dtss
