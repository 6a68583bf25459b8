// The registry idx uses on Windows: the system's, or for this process only
// the keys of the current user that IDXLIB_REGISTRY names.
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "exit_status.h"
#include "messages.h"
#include "registry_store.h"

namespace idx {
namespace {

// The key below the current user's root that `named` gives, or empty when
// it names no such key.
std::string CurrentUserSubkey(const std::string& named) {
  for (const char* root : {"HKEY_CURRENT_USER\\", "HKCU\\"}) {
    const size_t length = std::strlen(root);
    if (named.size() > length && _strnicmp(named.c_str(), root, length) == 0) {
      return named.substr(length);
    }
  }
  return std::string();
}

}  // namespace

int UseRegistryNamedByEnvironment() {
  const char* named = std::getenv("IDXLIB_REGISTRY");
  if (named == nullptr || named[0] == '\0') return kExitOk;
  const std::string subkey = CurrentUserSubkey(named);
  if (subkey.empty()) {
    return Fail(kExitFailed, "IDXLIB_REGISTRY '" + std::string(named) +
                                 "' names no key of the current user; give HKEY_CURRENT_USER\\KEY "
                                 "or leave it unset");
  }
  // The keys are opened below the current user's own key: any redirection
  // of an earlier call is undone first, so that a second call finds the
  // same keys, and both are opened before either is redirected. The handles
  // stay open for the life of the process, which the redirection lasts.
  RegOverridePredefKey(HKEY_LOCAL_MACHINE, nullptr);
  RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
  HKEY machine = nullptr;
  HKEY user = nullptr;
  LSTATUS status = RegCreateKeyExA(HKEY_CURRENT_USER, (subkey + "\\machine").c_str(), 0, nullptr,
                                   REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &machine,
                                   nullptr);
  if (status == ERROR_SUCCESS) {
    status = RegCreateKeyExA(HKEY_CURRENT_USER, (subkey + "\\user").c_str(), 0, nullptr,
                             REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &user, nullptr);
  }
  if (status == ERROR_SUCCESS) status = RegOverridePredefKey(HKEY_LOCAL_MACHINE, machine);
  if (status == ERROR_SUCCESS) status = RegOverridePredefKey(HKEY_CURRENT_USER, user);
  if (status == ERROR_SUCCESS) return kExitOk;
  RegOverridePredefKey(HKEY_LOCAL_MACHINE, nullptr);
  return Fail(kExitFailed, "the registry key '" + std::string(named) +
                               "' (IDXLIB_REGISTRY) cannot be used: error " +
                               std::to_string(status) + "; fix it or leave IDXLIB_REGISTRY unset");
}

}  // namespace idx
