// W32_RegSetKeyValuesA on Windows: the key is made (or opened) and the values
// are set one by one. A key that this call made is deleted again when a
// value cannot be set, so no definition entry is left without its file's
// path; a crash between the values is not covered (see docs/porting.md).
#include "win32/win32.h"

extern "C" {

W32_API LSTATUS WINAPI W32_RegSetKeyValuesA(HKEY key, LPCSTR sub_key, const W32_REGVALUEA* values,
                                            DWORD count) {
  if (values == nullptr && count != 0) return ERROR_INVALID_PARAMETER;
  for (DWORD i = 0; i < count; ++i) {
    if (values[i].data == nullptr && values[i].size != 0) return ERROR_INVALID_PARAMETER;
  }
  const char* path = sub_key == nullptr ? "" : sub_key;
  HKEY opened = nullptr;
  DWORD disposition = 0;
  LSTATUS status = RegCreateKeyExA(key, path, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                   KEY_SET_VALUE, nullptr, &opened, &disposition);
  if (status != ERROR_SUCCESS) return status;
  for (DWORD i = 0; i < count && status == ERROR_SUCCESS; ++i) {
    status = RegSetValueExA(opened, values[i].name, 0, values[i].type, values[i].data,
                            values[i].size);
  }
  RegCloseKey(opened);
  if (status != ERROR_SUCCESS && disposition == REG_CREATED_NEW_KEY && path[0] != '\0') {
    RegDeleteKeyA(key, path);
  }
  return status;
}

}  // extern "C"
