#include "user_text.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace idx {
namespace {

bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

}  // namespace

std::string TrimBlanks(const std::string& text) {
  size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool HoldsControl(const std::string& text) {
  // Eight bytes at a time (a search's every path passes here): in
  // `word - 0x20 each`, masked by `~word`, the high bit of a byte's place is
  // set for the first byte below 0x20 when there is one, and never when
  // there is none; 0x7F is the byte that the XOR with 0x7F makes zero.
  constexpr uint64_t kOnes = 0x0101010101010101ull;
  constexpr uint64_t kHighBits = 0x8080808080808080ull;
  size_t at = 0;
  for (; at + 8 <= text.size(); at += 8) {
    uint64_t word;
    std::memcpy(&word, text.data() + at, sizeof word);
    const uint64_t deleteFlipped = word ^ (kOnes * 0x7F);
    const uint64_t below = (word - kOnes * 0x20) & ~word & kHighBits;
    const uint64_t deletes = (deleteFlipped - kOnes) & ~deleteFlipped & kHighBits;
    if ((below | deletes) != 0) return true;
  }
  for (; at < text.size(); ++at) {
    if (IsControl(static_cast<unsigned char>(text[at]))) return true;
  }
  return false;
}

std::string Printable(const std::string& text) {
  // Most texts (a search's every path) hold nothing to escape.
  if (!HoldsControl(text)) return text;
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    if (!IsControl(c)) {
      out += static_cast<char>(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\r') {
      out += "\\r";
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof(escaped), "\\x%02x", c);
      out += escaped;
    }
  }
  return out;
}

}  // namespace idx
