// Reg_OpenBaseMachineKey and Reg_CloseKey: the product's machine-wide key.
#include "baseutil/cstring.h"
#include "baseutil/util.h"
#include "win32/errors.h"
#include "win32/registry.h"

// Joins the sub-key to the product's path and lets RegCreateKeyExA open or create it; the handle
// returned belongs to the caller until Reg_CloseKey.
HKEY Reg_OpenBaseMachineKey(const char* sub_key) {
  CSTRING path(BASEUTIL_BASE_MACHINE_KEY);
  // A null or empty sub-key adds no separator.
  if (sub_key != nullptr && sub_key[0] != '\0') {
    if (!path.Append('\\') || !path.Append(sub_key)) return nullptr;
  }
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                      nullptr, &key, nullptr) != ERROR_SUCCESS) {
    return nullptr;
  }
  return key;
}

void Reg_CloseKey(HKEY key) {
  if (key != nullptr) RegCloseKey(key);
}
