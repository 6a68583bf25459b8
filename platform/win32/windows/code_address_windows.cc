// W32_IsCodeAddress on Windows: the protection of the pages that hold the
// address, which IsBadCodePtr does not look at.
#include "win32/win32.h"

extern "C" {

W32_API BOOL W32_IsCodeAddress(FARPROC function) {
  MEMORY_BASIC_INFORMATION info;
  if (function == nullptr ||
      VirtualQuery(reinterpret_cast<LPCVOID>(function), &info, sizeof(info)) == 0) {
    return FALSE;
  }
  const DWORD runnable =
      PAGE_EXECUTE | PAGE_EXECUTE_READ | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
  return info.State == MEM_COMMIT && (info.Protect & runnable) != 0 &&
         (info.Protect & PAGE_GUARD) == 0;
}

}  // extern "C"
