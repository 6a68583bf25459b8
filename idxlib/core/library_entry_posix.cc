// On POSIX no loader calls a library entry: a load-time constructor stands
// in for it. It runs after the constructors of the platform layers that the
// library depends on and before any host can call in.
#include "core/library_entry.h"
#include "resources/resource_tables.h"
#include "win32/modules.h"
#include "win32/resources.h"

namespace {

__attribute__((constructor)) void AttachLibrary() {
  // Any address inside the library names its module.
  HINSTANCE instance = W32_ModuleFromAddress(reinterpret_cast<const void*>(&AttachLibrary));
  if (instance == nullptr) return;  // the handle stays null: every entry point fails
  // The string table and the dialog live in tables compiled into the
  // library; on Windows the loader maps them from the module's resources.
  W32_RegisterModuleResources(instance, &idxlib::kModuleResources);
  DllMain(instance, DLL_PROCESS_ATTACH, nullptr);
}

}  // namespace
