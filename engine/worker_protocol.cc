/*
 * Turns the two message headers into 28 stream bytes and back by shifts, so struct padding and the
 * machine's byte order never matter; encoders append fields in the order that decoders read at
 * fixed offsets, so both must change together.
 */
#include "worker_protocol.h"

#include <cstring>

namespace dtss {
namespace {

void Put(uint64_t value, int width, std::string* out) {
  for (int i = 0; i < width; ++i) out->push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// Starts at the last byte so the first ends up lowest: 2C 01 00 00 gives 0x012C, 300. The unsigned
// cast stops bytes from 0x80 up from sign-extending.
uint64_t Get(const char* bytes, int width) {
  uint64_t value = 0;
  for (int i = width - 1; i >= 0; --i) {
    value = value << 8 | static_cast<unsigned char>(bytes[i]);
  }
  return value;
}

}  // namespace

std::string EncodeRequestHeader(const RequestHeader& header) {
  std::string out("IXRQ");
  Put(header.format, 4, &out);
  Put(header.maxTextBytes, 8, &out);
  Put(header.nameBytes, 4, &out);
  Put(header.contentBytes, 8, &out);
  return out;
}

std::string EncodeReplyHeader(const ReplyHeader& header) {
  std::string out("IXRP");
  Put(static_cast<uint32_t>(header.outcome), 4, &out);
  Put(header.typeCode, 4, &out);
  Put(header.flags, 4, &out);
  Put(header.reasonBytes, 4, &out);
  Put(header.textBytes, 8, &out);
  return out;
}

// Takes no length, so the caller must already hold all 28 bytes.
bool DecodeRequestHeader(const char* bytes, RequestHeader* header) {
  if (std::memcmp(bytes, "IXRQ", 4) != 0) return false;
  header->format = static_cast<uint32_t>(Get(bytes + 4, 4));
  header->maxTextBytes = Get(bytes + 8, 8);
  header->nameBytes = static_cast<uint32_t>(Get(bytes + 16, 4));
  header->contentBytes = Get(bytes + 20, 8);
  return header->nameBytes <= kMaxNameBytes;
}

bool DecodeReplyHeader(const char* bytes, ReplyHeader* header) {
  if (std::memcmp(bytes, "IXRP", 4) != 0) return false;
  uint32_t outcome = static_cast<uint32_t>(Get(bytes + 4, 4));
  // Tested before the cast so that outcome holds only a named value; this relies on kNotMine being
  // the highest.
  if (outcome > static_cast<uint32_t>(WorkerOutcome::kNotMine)) return false;
  header->outcome = static_cast<WorkerOutcome>(outcome);
  header->typeCode = static_cast<uint32_t>(Get(bytes + 8, 4));
  header->flags = static_cast<uint32_t>(Get(bytes + 12, 4));
  header->reasonBytes = static_cast<uint32_t>(Get(bytes + 16, 4));
  header->textBytes = Get(bytes + 20, 8);
  return header->reasonBytes <= kMaxReasonBytes;
}

}  // namespace dtss
