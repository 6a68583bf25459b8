// W32_GetPathKindA and W32_GetPathKindAndTimeA on Windows: the system gives
// every attribute, and the times, in one call.
#include "win32/win32.h"

extern "C" {

W32_API DWORD W32_GetPathKindA(LPCSTR path) {
  DWORD attributes = GetFileAttributesA(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) return attributes;
  attributes &= ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
  return attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes;
}

W32_API DWORD W32_GetPathKindAndTimeA(LPCSTR path, FILETIME* last_write) {
  if (last_write == nullptr) return W32_GetPathKindA(path);
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path, GetFileExInfoStandard, &data)) return INVALID_FILE_ATTRIBUTES;
  *last_write = data.ftLastWriteTime;
  DWORD attributes = data.dwFileAttributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
  return attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes;
}

}  // extern "C"
