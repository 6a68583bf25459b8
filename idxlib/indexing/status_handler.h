// The engine's status path during index and search jobs: the handler that
// fills the handle's callback records and hands them to the host's
// callbacks (or to the default progress dialog and the message pump), the
// cancel latch, the file-type names and the definition order. Runs on the
// thread of the engine call; the type names, shared by all handles, are
// loaded once, on first use, safely from any thread.
#ifndef IDXLIB_INDEXING_STATUS_HANDLER_H_
#define IDXLIB_INDEXING_STATUS_HANDLER_H_

#include <cstdint>

#include "core/internal_api.h"
#include "idxlib/cidxdef.h"
#include "interfaces/engine_records.h"

namespace idxlib {

// The status callback of every job record. `user_data` is the engine
// context. Answers 0 (go on) or -2 (stop); an answer that comes from a
// callback or a continue query is also written into message->answer, and
// -2 sets the cancel latch. A context that is not usable gets 0.
IDXLIB_INTERNAL_API int32_t EngineStatusHandler(void* user_data,
                                                idxengine::EngineStatusMessage* message);

// The name of an engine file-type code (201 to 223; any other is
// "Unknown"), from the string table, kept for the life of the library;
// null when the text cannot be loaded.
IDXLIB_INTERNAL_API const char* GetFileTypeName(int code);

// -1 when either definition is not valid, else the comparison of their
// ShortIndexName.
IDXLIB_INTERNAL_API int CompareDefinitionNames(const CIDXDEF* a, const CIDXDEF* b);
// The same on two list items, as CLIST sorts and searches call it.
int CompareDefinitionItems(const void* a, const void* b);

}  // namespace idxlib

#endif  // IDXLIB_INDEXING_STATUS_HANDLER_H_
