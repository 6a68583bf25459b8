// W32_SamePathText on Windows: the file system folds case, so "Notes" and
// "notes" name one folder.
#include "win32/win32.h"

extern "C" {

W32_API BOOL W32_SamePathText(LPCSTR a, LPCSTR b, size_t count) {
  if (a == nullptr || b == nullptr) return FALSE;
  if (count == 0) return TRUE;
  if (count > 0x7fffffff) return FALSE;
  int length = static_cast<int>(count);
  return CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, a, length, b, length) == CSTR_EQUAL
             ? TRUE
             : FALSE;
}

}  // extern "C"
