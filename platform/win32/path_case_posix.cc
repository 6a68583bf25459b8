// W32_SamePathText: how the file system compares names. POSIX file systems
// keep the case of names and tell "Notes" from "notes", so names compare
// byte for byte; the Windows build folds case here instead.
#include <cstring>

#include "win32/files.h"

extern "C" {

W32_API BOOL W32_SamePathText(LPCSTR a, LPCSTR b, size_t count) {
  if (a == nullptr || b == nullptr) return FALSE;
  return memcmp(a, b, count) == 0 ? TRUE : FALSE;
}

}  // extern "C"
