/*
 * Builds listing lines by appending to a caller's string, so one buffer can take many; ListingLine
 * wraps this for a single line.
 */
#include "listing_line.h"

#include <charconv>

namespace dtss {

bool NeedsListingEscape(const std::string& path) {
  return (!path.empty() && path[0] == kEscapedPathMark) ||
         path.find('\n') != std::string::npos || path.find(" ->") != std::string::npos;
}

std::string ListingLine(const std::string& path, int64_t hits) {
  std::string line;
  AppendListingLine(path, hits, &line);
  return line;
}

void AppendListingLine(const std::string& path, int64_t hits, std::string* out) {
  std::string& line = *out;
  if (!NeedsListingEscape(path)) {
    line.append(path);
  } else {
    line.push_back(kEscapedPathMark);
    for (char c : path) {
      switch (c) {
        case '\\': line.append("\\\\"); break;
        case '\n': line.append("\\n"); break;
        case '\r': line.append("\\r"); break;
        // Breaks up each " ->" of the path, leaving the separator as the line's only one: "a -> b"
        // gives "*a -\> b -> 3".
        case '>': line.append("\\>"); break;
        default: line.push_back(c);
      }
    }
  }
  line.append(" -> ");
  AppendDecimal(hits, &line);
  line.push_back('\n');
}

void AppendDecimal(int64_t value, std::string* out) {
  // The longest int64_t takes 20 characters, sign included, so to_chars always has room.
  char number[24];
  const char* end = std::to_chars(number, number + sizeof number, value).ptr;
  out->append(number, static_cast<size_t>(end - number));
}

}  // namespace dtss
