// W32_GetPathKindA on Windows: the system gives every attribute in one call.
#include "win32/win32.h"

extern "C" {

W32_API DWORD W32_GetPathKindA(LPCSTR path) {
  DWORD attributes = GetFileAttributesA(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) return attributes;
  attributes &= ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
  return attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes;
}

}  // extern "C"
