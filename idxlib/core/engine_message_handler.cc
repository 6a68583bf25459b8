/*
 * Turns the engine's text messages into the job result kept in the context. Each accepted message
 * overwrites the result of the one before, so a message numbered 2 gives -6 and a later one
 * numbered 9 resets it to 0.
 */
#include "core/engine_message_handler.h"

#include <cstring>

#include "baseutil/cdatastr.h"
#include "core/engine_context.h"

namespace idxlib {
namespace {

constexpr uint32_t kNoNumber = 0xFFFFFFFFu;
// The error number sits in the 4th to 7th characters of a message.
constexpr size_t kNumberStart = 3;
constexpr size_t kNumberWidth = 4;

}  // namespace

int32_t MapEngineErrorNumber(uint32_t number) {
  switch (number) {
    case kNoNumber: return 1;
    case 1: return -3;
    case 2: return -6;
    case 3: return -5;
    case 4: return 4;
    case 5: return -7;
    case 6: return -2;
    case 7: return -4;
    case 8: return -5;
    default: return 0;
  }
}

void EngineMessageHandler(void* user_data, const char* text) {
  auto* context = static_cast<IDXENGINECONTEXT*>(user_data);
  if (!IsUsableContext(context) || text == nullptr || text[0] == '\0') return;
  // The extra byte stays zero and ends the text. For "abc2 xyz" the window holds "2 xy"; a text of
  // three characters or fewer leaves it empty.
  char window[kNumberWidth + 1] = {};
  size_t length = std::strlen(text);
  if (length > kNumberStart) {
    size_t count = length - kNumberStart;
    if (count > kNumberWidth) count = kNumberWidth;
    std::memcpy(window, text + kNumberStart, count);
  }
  CDATASTR item(window);
  unsigned int index = 0;
  // Starts as "no number", so if EnumItems stores nothing the job result becomes 1.
  unsigned int number = kNoNumber;
  item.EnumItems(&index, &number, ' ');
  context->jobResult = MapEngineErrorNumber(number);
}

int32_t EngineConfirm(void*, const char*) { return 6; }

void EngineNotify(void*, const char*) {}

}  // namespace idxlib
