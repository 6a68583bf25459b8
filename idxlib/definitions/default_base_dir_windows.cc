// Windows choice of the default index base directory: the folder named by
// string 501 beside the library's own file, created when missing.
#include "core/resource_text.h"
#include "definitions/default_base_dir.h"
#include "resources/string_ids.h"
#include "win32/files.h"

namespace idxlib {

int DefaultIndexBaseDir(HINSTANCE instance, const char* library_folder, CSTRING* dir) {
  if (library_folder == nullptr || dir == nullptr) return 0;
  const CSTRING name = LoadResourceText(instance, kIdsKeyIndexing);
  if (name.GetStrLen() == 0) return 0;
  CSTRING beside(library_folder);
  if (!beside.AppendSubdir(name)) return 0;
  CreateDirectoryA(beside, nullptr);  // an existing folder is kept as it is
  *dir = beside;
  return 1;
}

}  // namespace idxlib
