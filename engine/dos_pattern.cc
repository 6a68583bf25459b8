/*
 * Decides which file names and folders a selection takes. NameFilter runs its lists through
 * DosMatch, which tries the byte-wise Glob and, for some patterns ending in ".*", tries it again
 * without that ending. ReadNameList turns a NUL-separated block into a vector of the kind the
 * filter holds.
 */
#include "dos_pattern.h"

#include <cstring>

namespace dtss {
namespace {

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// Byte-wise glob with one backtrack point; `?` takes one UTF-8 character.
bool Glob(const char* p, const char* pEnd, const char* s, const char* sEnd) {
  const char* starP = nullptr;
  const char* starS = nullptr;
  while (s < sEnd) {
    if (p < pEnd && *p == '*') {
      starP = ++p;
      starS = s;
      continue;
    }
    if (p < pEnd && (*p == '?' || Lower(*p) == Lower(*s))) {
      if (*p == '?') {
        ++s;
        while (s < sEnd && (static_cast<unsigned char>(*s) & 0xC0) == 0x80) ++s;
      } else {
        ++s;
      }
      ++p;
      continue;
    }
    if (starP == nullptr) return false;
    // The newest star takes one more byte and matching resumes behind it: with "*ab" on "aab", b
    // fails on the second a, so the star takes the first a.
    p = starP;
    s = ++starS;
  }
  while (p < pEnd && *p == '*') ++p;
  return p == pEnd;
}

}  // namespace

bool DosMatch(const std::string& pattern, const std::string& name) {
  const char* p = pattern.data();
  if (Glob(p, p + pattern.size(), name.data(), name.data() + name.size())) {
    return true;
  }
  // "readme.*" fails on "readme" for want of a dot, so "readme" alone is tried.
  if (pattern.size() >= 2 && pattern.compare(pattern.size() - 2, 2, ".*") == 0 &&
      name.find('.') == std::string::npos) {
    return Glob(p, p + pattern.size() - 2, name.data(),
                name.data() + name.size());
  }
  return false;
}

std::vector<std::string> ReadNameList(const char* list) {
  std::vector<std::string> names;
  if (list == nullptr) return names;
  constexpr size_t kMaxListBytes = 1 << 20;
  size_t used = 0;
  while (used < kMaxListBytes) {
    size_t length = strnlen(list + used, kMaxListBytes - used);
    if (length == 0) break;
    names.emplace_back(list + used, length);
    // Skips the NUL too: "a\0b\0\0" is read at offsets 0, 2 and 4, where the empty name ends it.
    used += length + 1;
  }
  return names;
}

bool NameFilter::Selects(const std::string& name) const {
  bool included = include.empty();
  for (const std::string& p : include) {
    if (DosMatch(p, name)) {
      included = true;
      break;
    }
  }
  if (!included) return false;
  // Exclusion wins over inclusion.
  for (const std::string& p : exclude) {
    if (DosMatch(p, name)) return false;
  }
  return true;
}

bool NameFilter::LeavesOutFolder(const std::string& name) const {
  for (const std::string& p : excludeFolders) {
    if (DosMatch(p, name)) return true;
  }
  return false;
}

}  // namespace dtss
