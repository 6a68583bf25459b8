// The scratch file beside a definition file: the whole new file is written
// there and then renamed over the definition file, so that a reader sees the
// old file or the new one, never a part. Its name is ours alone. Pure; safe
// from any thread.
#ifndef IDXLIB_DEFINITIONS_DEFINITION_SCRATCH_H_
#define IDXLIB_DEFINITIONS_DEFINITION_SCRATCH_H_

#include "baseutil/cstring.h"
#include "core/internal_api.h"

namespace idxlib {

// The scratch path for the definition file at `path`: in its folder,
// "~idxlib-" + its file name + "-" + the process id + ".~idxlib", so that
// writers in several processes never share one (a scratch name of
// interfaces/scratch_names.h, so that one left by a killed writer is swept
// with the others). Empty for a null or empty path, or when memory runs out.
IDXLIB_INTERNAL_API CSTRING DefinitionScratchPath(const char* path);

}  // namespace idxlib

#endif  // IDXLIB_DEFINITIONS_DEFINITION_SCRATCH_H_
