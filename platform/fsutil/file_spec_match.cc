// FSUTIL_MatchFileSpec: the file-spec match, on the platform layer's one DOS
// pattern matcher, so that folder search and index lookup agree on every
// pattern.
#include "fsutil/fsutil.h"
#include "win32/files.h"

int FSUTIL_MatchFileSpec(const char* pattern, const char* name, int options) {
  // No option is defined; a caller asking for one gets no match rather than
  // a guess at what it meant.
  if (pattern == nullptr || name == nullptr || options != 0) return 0;
  return W32_MatchDosPattern(pattern, name) ? 1 : 0;
}
