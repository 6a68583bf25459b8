/*
 * Gathers pieces of text up to a byte bound, writing a pending line end only once more text
 * follows.
 */
#include "text_sink.h"

namespace dtss {

bool TextSink::Append(const char* data, size_t size) {
  if (truncated_) return false;
  if (size == 0) return true;
  if (separate_) {
    // Cleared before the nested call, which would otherwise recurse without end.
    separate_ = false;
    if (!Append("\n", 1)) return false;
  }
  size_t room = maxBytes_ - text_.size();
  if (size > room) {
    // Cut at a character's start, never inside one.
    size_t cut = room;
    while (cut > 0 && (static_cast<unsigned char>(data[cut]) & 0xC0) == 0x80) --cut;
    text_.append(data, cut);
    truncated_ = true;
    return false;
  }
  text_.append(data, size);
  return true;
}

}  // namespace dtss
