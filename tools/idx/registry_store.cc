/*
 * Finds the file of the registry store from the environment and tells why it cannot be used or
 * written, in words fit for a message. CheckRegistryStore tries the store through the registry
 * calls themselves, while RegistryWriteProblem looks at the files on disk and changes nothing in
 * the registry.
 */
#include "registry_store.h"

#include <cstdlib>
#include <string>

#include "baseutil/util.h"
#include "exit_status.h"
#include "file_access.h"
#include "messages.h"
#include "paths.h"
#include "win32/errors.h"
#include "win32/registry.h"

namespace idx {
namespace {

// The phrases speak of the store's file, not of a key, and complete the sentence that
// CheckRegistryStore begins with "cannot be used: ".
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

// A variable set to the empty string counts as unset, so the search goes on to the next place.
std::string RegistryStorePath() {
  const char* store = std::getenv("IDXLIB_REGISTRY");
  if (store != nullptr && store[0] != '\0') return store;
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config != nullptr && config[0] != '\0') return std::string(config) + "/idxlib/registry.db";
  const char* home = std::getenv("HOME");
  return std::string(home != nullptr ? home : "") + "/.config/idxlib/registry.db";
}

std::string RegistryWriteProblem() {
  const std::string store = RegistryStorePath();
  // A store not made yet is made in its folder, and so is the journal that
  // a write begins with when none is there.
  std::string problem;
  if (MissingReason(store).empty()) problem = WriteProblem(store);
  // The folder matters only when the store itself raised no problem and there is no journal beside
  // it yet.
  if (problem.empty() && !MissingReason(store + "-wal").empty()) {
    problem = WriteProblem(ParentOf(store));
    if (!problem.empty()) problem = "its folder: " + problem;
  }
  if (problem.empty()) return std::string();
  return "the registry store '" + store + "' cannot be written: " + problem;
}

int CheckRegistryStore() {
  HKEY key = nullptr;
  // Creating rather than opening lets a first run, with no key yet, pass the check; full access
  // makes a store that can only be read fail here.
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
