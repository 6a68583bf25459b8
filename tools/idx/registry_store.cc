#include "registry_store.h"

#include <cstdlib>
#include <string>

#include "baseutil/util.h"
#include "exit_status.h"
#include "messages.h"
#include "win32/errors.h"
#include "win32/registry.h"

namespace idx {
namespace {

std::string Reason(LSTATUS status) {
  switch (status) {
    case ERROR_ACCESS_DENIED: return "it is a folder, or cannot be read or written";
    case ERROR_REGISTRY_CORRUPT: return "it is damaged";
    case ERROR_REGISTRY_IO_FAILED: return "it is not a regular file";
    case ERROR_PATH_NOT_FOUND: return "its folder cannot be made";
    default: return "error " + std::to_string(status);
  }
}

}  // namespace

int CheckRegistryStore() {
  HKEY key = nullptr;
  LSTATUS status = RegCreateKeyExA(HKEY_LOCAL_MACHINE, BASEUTIL_BASE_MACHINE_KEY, 0, nullptr,
                                   REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, nullptr);
  if (status == ERROR_SUCCESS) {
    RegCloseKey(key);
    return kExitOk;
  }
  const char* store = std::getenv("IDXLIB_REGISTRY");
  std::string where = store != nullptr && store[0] != '\0'
                          ? "'" + std::string(store) + "' (IDXLIB_REGISTRY)"
                          : std::string("in ~/.config/idxlib (or $XDG_CONFIG_HOME/idxlib)");
  return Fail(kExitFailed, "the registry store " + where + " cannot be used: " + Reason(status) +
                               "; fix it or point IDXLIB_REGISTRY at another file");
}

}  // namespace idx
