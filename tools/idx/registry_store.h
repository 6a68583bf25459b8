// The check that the registry store, where every definition and setting of
// the library lives, can be used at all. Without it an unusable store would
// look like an empty one ("no indexes") and mislead the user.
#ifndef IDX_REGISTRY_STORE_H_
#define IDX_REGISTRY_STORE_H_

#include <string>

namespace idx {

// Makes the library of this process use the registry that IDXLIB_REGISTRY
// names, before anything reads it. On Windows, when the variable is set and
// not empty, it names a key of the current user (HKEY_CURRENT_USER\KEY, or
// HKCU\KEY) and the machine and user settings are kept in its subkeys
// "machine" and "user" instead of the system's keys; a value naming
// anything else is refused. On POSIX the platform layer reads the variable
// itself and this does nothing. Returns 0, or the exit status of a failure
// reported on stderr.
int UseRegistryNamedByEnvironment();

// Opens the product's machine key (creating it, as every library call that
// writes would). Returns 0, or the exit status of a failure reported on
// stderr with the store's path and the reason.
int CheckRegistryStore();

// Why the registry store cannot be written, as a phrase naming it ("the
// registry store '/x/registry.db' cannot be written: permission denied"),
// or empty when nothing on its side stops a write.
std::string RegistryWriteProblem();

// The store's file as the platform layer finds it: $IDXLIB_REGISTRY, else
// in $XDG_CONFIG_HOME/idxlib, else in ~/.config/idxlib.
std::string RegistryStorePath();

}  // namespace idx

#endif  // IDX_REGISTRY_STORE_H_
