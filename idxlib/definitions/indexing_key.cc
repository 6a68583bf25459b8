#include "definitions/indexing_key.h"

#include "baseutil/cstring.h"
#include "baseutil/util.h"
#include "core/resource_text.h"
#include "resources/string_ids.h"
#include "win32/errors.h"
#include "win32/registry.h"

namespace idxlib {

namespace {

// Registry paths are separated by backslashes on every platform; this is
// not a file path, so the platform's path separator does not apply.
constexpr char kKeySeparator = '\\';

// The key path of the parts below the Indexing key; false when memory runs
// out.
bool PartsPath(HINSTANCE instance, const char* const (&parts)[3], CSTRING* path) {
  for (const char* part : parts) {
    if (part == nullptr) continue;
    CSTRING text;
    if (IS_INTRESOURCE(part)) {
      text = LoadResourceText(instance, LOWORD(part));
    } else {
      text = part;
    }
    if (text.GetStrLen() == 0) continue;
    if (path->GetStrLen() != 0 && !path->Append(kKeySeparator)) return false;
    if (!path->Append(text)) return false;
  }
  return true;
}

}  // namespace

HKEY Reg_OpenIndexingKey(HINSTANCE instance, const char* part1, const char* part2,
                         const char* part3) {
  if (instance == nullptr) return nullptr;
  CSTRING path = LoadResourceText(instance, kIdsKeyIndexing);
  if (path.GetStrLen() == 0) return nullptr;
  CSTRING below;
  if (!PartsPath(instance, {part1, part2, part3}, &below)) return nullptr;
  if (below.GetStrLen() != 0 && !(path.Append(kKeySeparator) && path.Append(below))) {
    return nullptr;
  }
  return Reg_OpenBaseMachineKey(path);
}

HKEY Reg_OpenExistingIndexingKey(HINSTANCE instance, const char* part1, const char* part2,
                                 const char* part3) {
  HKEY root = Reg_OpenIndexingKey(instance, nullptr, nullptr, nullptr);
  // The Indexing key is made when missing: failing to open it is a failure.
  if (root == nullptr) {
    SetLastError(ERROR_REGISTRY_IO_FAILED);
    return nullptr;
  }
  CSTRING below;
  if (!PartsPath(instance, {part1, part2, part3}, &below)) {
    Reg_CloseIndexingKey(root);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  if (below.GetStrLen() == 0) return root;
  HKEY key = nullptr;
  const LSTATUS status = RegOpenKeyExA(root, below, 0, KEY_ALL_ACCESS, &key);
  if (status != ERROR_SUCCESS) {
    key = nullptr;
    SetLastError(static_cast<DWORD>(status));
  }
  Reg_CloseIndexingKey(root);
  return key;
}

void Reg_CloseIndexingKey(HKEY key) {
  if (key != nullptr) Reg_CloseKey(key);
}

}  // namespace idxlib
