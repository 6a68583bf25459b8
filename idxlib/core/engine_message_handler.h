// The engine's message path: the handler that turns the error number inside
// an engine message into the running job's result, and the three further
// functions handed to the engine at start. They run on the thread of the
// engine call that reports; no state of their own.
#ifndef IDXLIB_CORE_ENGINE_MESSAGE_HANDLER_H_
#define IDXLIB_CORE_ENGINE_MESSAGE_HANDLER_H_

#include <cstdint>

#include "core/internal_api.h"

namespace idxlib {

// The CINDEXERR for an engine error number: 1 -3, 2 -6, 3 -5, 4 4, 5 -7,
// 6 -2, 7 -4, 8 -5; 0xFFFFFFFF (no number) 1; any other 0.
IDXLIB_INTERNAL_API int32_t MapEngineErrorNumber(uint32_t number);

// `user_data` is an engine context. Reads the number held in the 4th to 7th
// characters of `text` and sets the context's jobResult to its mapping, so
// that the last message of a job decides its result. Does nothing for a
// context that is not usable or a null or empty text.
IDXLIB_INTERNAL_API void EngineMessageHandler(void* user_data, const char* text);

// The engine's confirmation callback: answers 6 (go ahead) to everything.
int32_t EngineConfirm(void* user_data, const char* text);
// The engine's two notification callbacks: they do nothing.
void EngineNotify(void* user_data, const char* text);

}  // namespace idxlib

#endif  // IDXLIB_CORE_ENGINE_MESSAGE_HANDLER_H_
