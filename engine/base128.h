// Numbers in base 128: seven bits a byte, the lowest first, the top bit set
// on every byte but the last. The form of the numbers in a word's rows of
// files and in a create's set-aside rows. Pure functions.
#ifndef ENGINE_BASE128_H_
#define ENGINE_BASE128_H_

#include <cstdint>
#include <string>

namespace dtss {

inline void AppendBase128(uint64_t value, std::string* out) {
  while (value >= 0x80) {
    out->push_back(static_cast<char>((value & 0x7F) | 0x80));
    value >>= 7;
  }
  out->push_back(static_cast<char>(value));
}

// Reads the number at *at, before `end`, and moves *at past it. False for a
// cut number or one above INT64_MAX (more than nine bytes).
inline bool ReadBase128(const unsigned char** at, const unsigned char* end, uint64_t* value) {
  uint64_t result = 0;
  for (int shift = 0; shift < 63; shift += 7) {
    if (*at == end) return false;
    unsigned char byte = *(*at)++;
    result |= static_cast<uint64_t>(byte & 0x7F) << shift;
    if ((byte & 0x80) == 0) {
      if (result > static_cast<uint64_t>(INT64_MAX)) return false;
      *value = result;
      return true;
    }
  }
  return false;
}

}  // namespace dtss

#endif  // ENGINE_BASE128_H_
