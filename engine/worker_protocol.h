// The messages between the engine and its extractor worker over one byte
// stream: a request per file, a reply per request, in turn. Every number is
// little-endian of the width given. Each side checks what it reads against
// the bounds it set and treats anything else as a broken worker.
//
//   request: "IXRQ", format (u32, DocumentFormat), most text bytes (u64),
//            name length (u32), content length (u64), the name, the content
//   reply:   "IXRP", outcome (u32, WorkerOutcome), type code (u32),
//            flags (u32: 1 text cut at the most asked), reason length (u32),
//            text length (u64), the reason, the text
#ifndef ENGINE_WORKER_PROTOCOL_H_
#define ENGINE_WORKER_PROTOCOL_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace dtss {

enum class WorkerOutcome : uint32_t {
  kRead = 0,        // the text is the file's
  kUnreadable = 1,  // damaged, locked or beyond a bound: the reason says
  kNotMine = 2,     // no extractor takes it: the engine extracts it itself
};

constexpr size_t kRequestHeaderBytes = 28;
constexpr size_t kReplyHeaderBytes = 28;
constexpr uint32_t kReplyTruncated = 1;
constexpr uint32_t kMaxNameBytes = 64u << 10;
constexpr uint32_t kMaxReasonBytes = 4u << 10;

struct RequestHeader {
  uint32_t format = 0;
  uint64_t maxTextBytes = 0;
  uint32_t nameBytes = 0;
  uint64_t contentBytes = 0;
};

struct ReplyHeader {
  WorkerOutcome outcome = WorkerOutcome::kUnreadable;
  uint32_t typeCode = 0;
  uint32_t flags = 0;
  uint32_t reasonBytes = 0;
  uint64_t textBytes = 0;
};

// The header's bytes (kRequestHeaderBytes, kReplyHeaderBytes).
std::string EncodeRequestHeader(const RequestHeader& header);
std::string EncodeReplyHeader(const ReplyHeader& header);
// False when the bytes do not start with the right tag or a length is past
// its bound (a request's name, a reply's reason); *header is then undefined.
bool DecodeRequestHeader(const char* bytes, RequestHeader* header);
bool DecodeReplyHeader(const char* bytes, ReplyHeader* header);

}  // namespace dtss

#endif  // ENGINE_WORKER_PROTOCOL_H_
