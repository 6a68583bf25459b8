/*
 * Keeps the handle passed at process attach in one file-local variable, which ModuleInstance hands
 * out without a lock.
 */
#include "core/library_entry.h"

#include "win32/modules.h"

namespace {

HINSTANCE module_instance = nullptr;

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID /*reserved*/) {
  if (reason == DLL_PROCESS_ATTACH) module_instance = instance;
  return TRUE;
}

namespace idxlib {

HINSTANCE ModuleInstance() { return module_instance; }

}  // namespace idxlib
