// The default index base directory that a new CIDXREG stores when none is
// stored yet. The choice is the platform's (default_base_dir_<system>.cc).
// No state; it runs on the caller's thread.
#ifndef IDXLIB_DEFINITIONS_DEFAULT_BASE_DIR_H_
#define IDXLIB_DEFINITIONS_DEFAULT_BASE_DIR_H_

#include "baseutil/cstring.h"
#include "core/internal_api.h"
#include "win32/types.h"

namespace idxlib {

// The default for a library whose file lies in `library_folder`: the
// folder named by string 501 ("Indexing") in it, created when missing.
// On POSIX, when that folder can be neither created nor written (a library
// installed in a system folder), the folder idxlib/Indexing of the user's
// data folder instead ($XDG_DATA_HOME when it is an absolute path, else
// ~/.local/share), created with its missing parents, each with mode 0700.
// The path is given even when creating its folder failed. Non-zero with
// *dir set on success; 0 when no path could be made (string 501 missing,
// memory exhausted), *dir then unchanged.
IDXLIB_INTERNAL_API int DefaultIndexBaseDir(HINSTANCE instance, const char* library_folder,
                                            CSTRING* dir);

}  // namespace idxlib

#endif  // IDXLIB_DEFINITIONS_DEFAULT_BASE_DIR_H_
