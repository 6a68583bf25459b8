// Loading and releasing the text-retrieval engine module ("dtsdll.dll",
// found by the system's library search), its nine entry points and the
// optional file text. The
// entry table is owned by the engine context. Not thread-safe.
#ifndef IDXLIB_CORE_ENGINE_LOADER_H_
#define IDXLIB_CORE_ENGINE_LOADER_H_

#include "core/engine_context.h"

namespace idxlib {

// Loads the engine into `table` and looks up its entry points. table->loaded
// is 1 only when the module loaded and the eight required entry points
// (every one but _dtssDebugLog) point to code. A module whose entry points
// fail the test stays loaded, for UnloadEngine to release.
void LoadEngine(EngineEntryTable* table);

// Releases the module when one is loaded and clears `loaded`.
void UnloadEngine(EngineEntryTable* table);

}  // namespace idxlib

#endif  // IDXLIB_CORE_ENGINE_LOADER_H_
