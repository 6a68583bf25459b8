// A file's text as the engine reads it, with the places where a request
// matches: passed through from the engine's file text service to the host.
#include <cstring>

#include "core/engine_context.h"
#include "core/host_arguments.h"
#include "idxlib/cindex.h"
#include "win32/probes.h"

namespace {

// Bundles the host's callback with its user data so that one pointer can travel through the
// engine. GetFileMatches checks its arguments, fills a request record and calls the engine, which
// reports through HandOn; HandOn unpacks the bundle and calls the host. The engine's result code
// is then mapped to a CINDEXERR.
struct HostReceiver {
  CINDEX_FILEMATCH_CALLBACK callback;
  void* user_data;
};

// Compares sizes only; the cast in HandOn also relies on the fields lying in the same order.
static_assert(sizeof(CINDEX_MATCHPLACE) == sizeof(idxengine::FileMatchPlace),
              "the engine's places are handed on as they are");

void HandOn(void* receiver, const char* text, uint32_t length,
            const idxengine::FileMatchPlace* places, uint32_t place_count, uint16_t) {
  auto* host = static_cast<HostReceiver*>(receiver);
  host->callback(text, length, reinterpret_cast<const CINDEX_MATCHPLACE*>(places), place_count,
                 host->user_data);
}

CINDEXERR ResultOf(int16_t engine_result) {
  switch (engine_result) {
    case 0: return CINDEXERR_OK;
    case 6: return CINDEXERR_ENGINE_6;
    case 7: return CINDEXERR_ENGINE_7;
    default: return CINDEXERR_FAILED;
  }
}

}  // namespace

CINDEXERR CINDEX::GetFileMatches(const char* path, const char* request, long sensitivity,
                                 CINDEX_FILEMATCH_CALLBACK callback, void* user_data) const {
  if (!IsValid() || context->engine.getFileMatches == nullptr || !idxlib::IsHostText(path) ||
      !idxlib::IsHostText(request) || callback == nullptr ||
      !W32_IsCodeAddress(reinterpret_cast<FARPROC>(reinterpret_cast<void (*)(void)>(callback)))) {
    return CINDEXERR_FAILED;
  }
  // Lives on this stack frame, so the pointer in the record is good only until this method
  // returns.
  HostReceiver receiver{callback, user_data};
  idxengine::FileMatchRecord record;
  std::memset(&record, 0, sizeof(record));
  record.size = sizeof(record);
  record.path = path;
  record.request = request;
  // Bit 1 asks for case and bit 0 for accents: a sensitivity of 2 sets only case, 3 sets both.
  record.caseSensitive = (sensitivity & 2) != 0 ? 1 : 0;
  record.accentSensitive = (sensitivity & 1) != 0 ? 1 : 0;
  record.callback = HandOn;
  record.userData = &receiver;
  // If the engine writes no result, -1 maps to CINDEXERR_FAILED.
  int16_t result = -1;
  context->engine.getFileMatches(&record, &result);
  return ResultOf(result);
}
