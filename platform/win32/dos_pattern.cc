// W32_MatchDosPattern: the name matching of FindFirstFileA.
#include <cstring>

#include "win32/files.h"

namespace {

// ASCII letters only: other bytes of a name are compared as they are.
char FoldCase(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// '*' matches any run, '?' exactly one character, over pattern[0, plen).
// Backtracks only to the last '*', so the cost stays linear in practice
// and quadratic at worst.
bool MatchWildcards(const char* pattern, size_t plen, const char* name) {
  size_t p = 0;
  size_t n = 0;
  size_t star = static_cast<size_t>(-1);
  size_t star_name = 0;
  const size_t nlen = strlen(name);
  while (n < nlen) {
    if (p < plen && pattern[p] == '*') {
      star = p++;
      star_name = n;
    } else if (p < plen && (pattern[p] == '?' || FoldCase(pattern[p]) == FoldCase(name[n]))) {
      ++p;
      ++n;
    } else if (star != static_cast<size_t>(-1)) {
      p = star + 1;
      n = ++star_name;
    } else {
      return false;
    }
  }
  while (p < plen && pattern[p] == '*') ++p;
  return p == plen;
}

}  // namespace

extern "C" {

W32_API BOOL W32_MatchDosPattern(LPCSTR pattern, LPCSTR name) {
  if (pattern == nullptr || name == nullptr) return FALSE;
  const size_t plen = strlen(pattern);
  if (MatchWildcards(pattern, plen, name)) return TRUE;
  // A trailing ".*" also takes a name without extension, so that "*.*"
  // matches every name.
  if (plen >= 2 && pattern[plen - 2] == '.' && pattern[plen - 1] == '*' &&
      strchr(name, '.') == nullptr) {
    return MatchWildcards(pattern, plen - 2, name) ? TRUE : FALSE;
  }
  return FALSE;
}

}  // extern "C"
