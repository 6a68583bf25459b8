// dtss-extract: the engine's extractor worker. It reads requests from its
// standard input, a socket to the engine (worker_protocol.h), and answers
// each on the same socket, one file at a time, until the engine closes it.
// It runs under the address-space bound the engine gives
// (--memory-mib N); the engine bounds its time and its text.
#include <sys/resource.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/prctl.h>
#include <signal.h>
#endif

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "extractor_table.h"
#include "worker_faults.h"
#include "worker_protocol.h"

namespace dtss {
namespace {

constexpr int kStream = 0;

bool ReadAll(char* data, size_t size) {
  while (size > 0) {
    ssize_t n = read(kStream, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool WriteAll(const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = write(kStream, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool SanitizedBuild() {
#if defined(__SANITIZE_ADDRESS__)
  return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  return true;
#else
  return false;
#endif
#else
  return false;
#endif
}

void LimitMemory(int argc, char** argv) {
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--memory-mib") != 0) continue;
    unsigned long long mib = std::strtoull(argv[i + 1], nullptr, 10);
    // The address sanitizer reserves far more address space than it uses.
    if (mib == 0 || SanitizedBuild()) return;
    unsigned long long bytes = mib << 20;
    if (sizeof(rlim_t) < 8 && bytes > 0xFFFFFFFFull) return;  // past what 32 bits can hold
    rlimit bound{static_cast<rlim_t>(bytes), static_cast<rlim_t>(bytes)};
    setrlimit(RLIMIT_AS, &bound);
  }
}

ExtractorResult ExtractGuarded(DocumentFormat format, const std::string& content,
                               const std::string& name, TextSink* sink) {
  try {
    return ExtractDocument(format, content, name, sink);
  } catch (const std::bad_alloc&) {
    return ExtractorResult::Unreadable("out of memory");
  } catch (...) {
    return ExtractorResult::Unreadable("the extractor failed");
  }
}

bool Answer(const ExtractorResult& result, TextSink* sink) {
  ReplyHeader reply;
  switch (result.kind) {
    case ExtractorResult::kRead: reply.outcome = WorkerOutcome::kRead; break;
    case ExtractorResult::kUnreadable: reply.outcome = WorkerOutcome::kUnreadable; break;
    case ExtractorResult::kNotMine: reply.outcome = WorkerOutcome::kNotMine; break;
  }
  std::string why = result.why.substr(0, kMaxReasonBytes);
  const std::string& text = reply.outcome == WorkerOutcome::kRead ? sink->text() : std::string();
  reply.typeCode = result.typeCode;
  reply.flags = sink->truncated() ? kReplyTruncated : 0;
  reply.reasonBytes = static_cast<uint32_t>(why.size());
  reply.textBytes = text.size();
  std::string head = EncodeReplyHeader(reply);
  return WriteAll(head.data(), head.size()) && WriteAll(why.data(), why.size()) &&
         WriteAll(text.data(), text.size());
}

// One request read and answered. False at the end of the stream or when it
// breaks.
bool ServeOne() {
  char headBytes[kRequestHeaderBytes];
  RequestHeader request;
  if (!ReadAll(headBytes, sizeof headBytes) || !DecodeRequestHeader(headBytes, &request)) {
    return false;
  }
  if (request.contentBytes > SIZE_MAX / 2) return false;
  std::string name(request.nameBytes, '\0');
  std::string content(static_cast<size_t>(request.contentBytes), '\0');
  if (!ReadAll(&name[0], name.size()) || !ReadAll(&content[0], content.size())) return false;
  ApplyTestFault(content);
  size_t maxText = request.maxTextBytes > SIZE_MAX / 2 ? SIZE_MAX / 2
                                                       : static_cast<size_t>(request.maxTextBytes);
  TextSink sink(maxText);
  ExtractorResult result =
      ExtractGuarded(static_cast<DocumentFormat>(request.format), content, name, &sink);
  content = std::string();
  return Answer(result, &sink);
}

}  // namespace
}  // namespace dtss

int main(int argc, char** argv) {
#if defined(__linux__)
  prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlives the engine's process
#endif
  // Whatever a library prints goes to standard error, never into the stream.
  dup2(2, 1);
  dtss::LimitMemory(argc, argv);
  try {
    while (dtss::ServeOne()) {
    }
  } catch (const std::bad_alloc&) {
    return 3;  // no room for the request itself: the engine counts the file unreadable
  }
  return 0;
}
