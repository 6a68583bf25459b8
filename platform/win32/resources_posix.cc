// Module resources on POSIX: each module registers the tables that rcgen
// made from its resource script under its instance handle. The tables are
// static data of that module, so lookups hand out pointers into them
// without copying; only the registry of modules is guarded.

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <new>

#include "win32/errors.h"
#include "win32/resources.h"

namespace {

struct Registry {
  std::mutex mutex;
  std::map<HINSTANCE, const W32_MODULE_RESOURCES*> modules;
};

// Leaked on purpose: modules look their strings up from their own
// destructors, after this module's static objects may have gone.
Registry& GetRegistry() {
  static Registry* registry = new Registry;
  return *registry;
}

const W32_MODULE_RESOURCES* FindModule(HINSTANCE instance) {
  Registry& registry = GetRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  auto found = registry.modules.find(instance);
  return found == registry.modules.end() ? nullptr : found->second;
}

const char* FindString(const W32_MODULE_RESOURCES* resources, UINT id) {
  if (!resources || !resources->strings) return nullptr;
  const W32_STRING_RESOURCE* begin = resources->strings;
  const W32_STRING_RESOURCE* end = begin + resources->string_count;
  const W32_STRING_RESOURCE* found = std::lower_bound(
      begin, end, id, [](const W32_STRING_RESOURCE& entry, UINT key) { return entry.id < key; });
  return found != end && found->id == id ? found->text : nullptr;
}

}  // namespace

extern "C" {

W32_API int WINAPI LoadStringA(HINSTANCE instance, UINT id, LPSTR buffer, int size) {
  if (!buffer || size <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const char* text = FindString(FindModule(instance), id);
  if (!text) {
    buffer[0] = '\0';
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return 0;
  }
  size_t length = std::min(std::strlen(text), static_cast<size_t>(size) - 1);
  std::memcpy(buffer, text, length);
  buffer[length] = '\0';
  return static_cast<int>(length);
}

W32_API BOOL W32_RegisterModuleResources(HINSTANCE instance, const W32_MODULE_RESOURCES* resources) {
  if (!instance || !resources) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Registry& registry = GetRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  try {
    registry.modules[instance] = resources;
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  return TRUE;
}

W32_API const W32_DIALOG_RESOURCE* W32_FindDialogResource(HINSTANCE instance, LPCSTR name) {
  const W32_MODULE_RESOURCES* resources = FindModule(instance);
  // Only numbered dialogs exist in our scripts.
  if (!resources || !resources->dialogs || !IS_INTRESOURCE(name)) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  const UINT id = LOWORD(name);
  for (UINT i = 0; i < resources->dialog_count; ++i) {
    if (resources->dialogs[i].id == id) return &resources->dialogs[i];
  }
  SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
  return nullptr;
}

}  // extern "C"
