#include "listing_line.h"

namespace dtss {

bool NeedsListingEscape(const std::string& path) {
  return (!path.empty() && path[0] == kEscapedPathMark) ||
         path.find('\n') != std::string::npos || path.find(" ->") != std::string::npos;
}

std::string ListingLine(const std::string& path, int64_t hits) {
  std::string line;
  if (!NeedsListingEscape(path)) {
    line.reserve(path.size() + 24);
    line.append(path);
  } else {
    line.reserve(path.size() * 2 + 24);
    line.push_back(kEscapedPathMark);
    for (char c : path) {
      switch (c) {
        case '\\': line.append("\\\\"); break;
        case '\n': line.append("\\n"); break;
        case '\r': line.append("\\r"); break;
        case '>': line.append("\\>"); break;
        default: line.push_back(c);
      }
    }
  }
  line.append(" -> ").append(std::to_string(hits)).push_back('\n');
  return line;
}

}  // namespace dtss
