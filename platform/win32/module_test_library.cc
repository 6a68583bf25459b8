// The small module that module_test loads. It is built twice, as variant 1
// and 2, into different folders under the same file name, so that the test
// sees which folder a search took it from.

#include "win32/modules.h"

namespace {

HMODULE own_instance = nullptr;

// What a library entry does: learn its instance handle while loading.
__attribute__((constructor)) void RecordInstance() {
  own_instance = W32_ModuleFromAddress(reinterpret_cast<const void*>(&RecordInstance));
}

}  // namespace

extern "C" {

W32_API int TestModuleVariant(void) { return TEST_MODULE_VARIANT; }

W32_API HMODULE TestModuleInstance(void) { return own_instance; }

}  // extern "C"
