#include "definitions/short_name_check.h"

#include <cstring>

namespace idxlib {

bool IsUsableShortName(const char* name) {
  if (name == nullptr || name[0] == '\0') return false;
  if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return false;
  // Both separators are refused on every platform: the registry splits key
  // paths at either, and a name stored by one build is used by the other.
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p != 0; ++p) {
    if (*p == '/' || *p == '\\' || *p < 0x20 || *p == 0x7F) return false;
  }
  return true;
}

}  // namespace idxlib
