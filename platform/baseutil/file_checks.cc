// UTIL_DirExists and UTIL_FileExists.
#include "baseutil/util.h"
#include "win32/files.h"

int UTIL_DirExists(const char* path) {
  if (path == nullptr) return 0;
  const DWORD attributes = W32_GetPathKindA(path);
  // INVALID_FILE_ATTRIBUTES has every bit set, so without the first test a failed query would pass
  // as a directory.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

int UTIL_FileExists(const char* path) {
  if (path == nullptr) return 0;
  const DWORD attributes = W32_GetPathKindA(path);
  // Anything found that is not a directory counts as a file.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}
