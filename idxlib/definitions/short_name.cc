// CIDXDEF::GetShortIndexName: a checksum of a text's bytes written as seven
// characters from "0" to "9" and "A" to "V".
#include <cstddef>
#include <cstdint>

#include "core/host_arguments.h"
#include "idxlib/cidxdef.h"

namespace {

constexpr int kShortNameLength = 7;

// The sum of the text's little-endian 32-bit words, the last one filled up
// with zero bytes; unsigned and wrapping. Summed in place, so no work
// buffer is needed whatever the text's length.
uint32_t WordSum(const unsigned char* text, size_t length) {
  uint32_t sum = 0;
  for (size_t start = 0; start < length; start += 4) {
    uint32_t word = 0;
    for (size_t i = 0; i < 4 && start + i < length; ++i) {
      word |= static_cast<uint32_t>(text[start + i]) << (8 * i);
    }
    sum += word;
  }
  return sum;
}

char DigitCharacter(uint32_t digit) {
  return static_cast<char>(digit < 10 ? '0' + digit : 'A' + (digit - 10));
}

// Six digits of five bits each, most significant first, then the two
// lowest bits.
void FormatShortName(uint32_t sum, char (&name)[kShortNameLength + 1]) {
  for (int i = 0; i < 6; ++i) name[i] = DigitCharacter((sum >> (27 - 5 * i)) & 0x1F);
  name[6] = DigitCharacter(sum & 0x3);
  name[kShortNameLength] = '\0';
}

}  // namespace

CSTRING CIDXDEF::GetShortIndexName(const char* text) {
  CSTRING result;
  if (!IsValid() || !idxlib::IsHostTextOrNull(text)) return result;
  const CSTRING& source_string = IndexDescription;
  const char* source = text != nullptr ? text : static_cast<const char*>(source_string);
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(source);
  size_t length = 0;
  while (bytes[length] != 0) ++length;
  if (length == 0) return result;
  char name[kShortNameLength + 1];
  FormatShortName(WordSum(bytes, length), name);
  result = name;
  if (text == nullptr) ShortIndexName = result;
  return result;
}
