// W32_ModuleFromAddress on Windows: the loader's own answer.
#include "win32/win32.h"

extern "C" {

W32_API HMODULE W32_ModuleFromAddress(const void* address) {
  HMODULE module = nullptr;
  if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                              GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          static_cast<LPCSTR>(address), &module)) {
    return nullptr;
  }
  return module;
}

}  // extern "C"
