/*
 * Finds the first marker in a file's bytes and acts out the fault named after it, writing any
 * false reply to descriptor 0, the socket that carries the real ones. Without the switch, the
 * marker or a known name it returns and extraction goes on.
 */
#include "worker_faults.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "worker_protocol.h"

namespace dtss {

void ApplyTestFault(const std::string& content) {
  const char* on = std::getenv("IDXLIB_WORKER_FAULTS");
  if (on == nullptr || std::strcmp(on, "1") != 0) return;
  size_t at = content.find("%idxlib-fault:");
  if (at == std::string::npos) return;
  // The marker is 14 characters long and the longest fault name 6; shorter names match as
  // prefixes.
  std::string fault = content.substr(at + 14, 6);
  if (fault.compare(0, 5, "crash") == 0) {
    std::abort();
  } else if (fault.compare(0, 4, "hang") == 0) {
    for (;;) pause();
  } else if (fault.compare(0, 3, "hog") == 0) {
    std::vector<std::vector<char>> held;
    for (;;) held.emplace_back(size_t{64} << 20, 'x');  // ends in bad_alloc or a kill
  } else if (fault.compare(0, 5, "flood") == 0) {
    // A well-formed reply with more text than any request allows.
    ReplyHeader reply;
    reply.outcome = WorkerOutcome::kRead;
    reply.textBytes = uint64_t{1} << 62;
    std::string head = EncodeReplyHeader(reply);
    if (write(0, head.data(), head.size()) < 0) _exit(4);
    // Stays alive so that the engine meets the bad reply, not a closed stream.
    for (;;) pause();
  } else if (fault.compare(0, 6, "garble") == 0) {
    static const char kJunk[] = "IXRPjunk-that-is-no-reply-header";
    if (write(0, kJunk, sizeof kJunk) < 0) _exit(4);
    for (;;) pause();
  }
}

}  // namespace dtss
