// The library's resource tables, generated at build time from idxlib.rc.
// Static data, read-only: registered once under the module instance handle
// by the library entry, then read through LoadStringA and the dialog manager.
#ifndef IDXLIB_RESOURCES_RESOURCE_TABLES_H_
#define IDXLIB_RESOURCES_RESOURCE_TABLES_H_

#include "win32/resources.h"

namespace idxlib {

extern const W32_MODULE_RESOURCES kModuleResources;

}  // namespace idxlib

#endif  // IDXLIB_RESOURCES_RESOURCE_TABLES_H_
