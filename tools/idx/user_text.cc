#include "user_text.h"

#include <cstdio>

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
  for (unsigned char c : text) {
    if (IsControl(c)) return true;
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
