/*
 * Hands files one at a time to a separate process over a byte stream and turns each reply into
 * text, a refusal or a failure. Extract starts the process when none is held; Exchange then writes
 * a header, the name and the content, and reads back a header, the reason and the text, in that
 * fixed order. The lengths in the headers are what keeps both ends in step, so a failed exchange
 * drops the process. A missing program or a failed start makes every later call answer kNotMine.
 */
#include "extractor_worker.h"

#include <cstdlib>
#include <new>

#include "debug_log.h"

namespace dtss {
namespace {

// The whole value must be a number within the range, otherwise the fallback stands; nothing is
// clamped. With the range 1 to 86400 and fallback 120, both "90000" and "60s" give 120.
int64_t EnvironmentNumber(const char* name, int64_t low, int64_t high, int64_t fallback) {
  const char* text = std::getenv(name);
  if (text == nullptr || *text == '\0') return fallback;
  char* end = nullptr;
  long long value = std::strtoll(text, &end, 10);
  if (*end != '\0' || value < low || value > high) return fallback;
  return value;
}

}  // namespace

WorkerLimits DefaultWorkerLimits(size_t maxTextBytes) {
  WorkerLimits limits;
  limits.program = WorkerProgramPath();
  limits.secondsPerFile =
      EnvironmentNumber("IDXLIB_WORKER_SECONDS", 1, 86400, limits.secondsPerFile);
  limits.memoryMiB = static_cast<uint32_t>(
      EnvironmentNumber("IDXLIB_WORKER_MEMORY_MIB", 64, 65536, limits.memoryMiB));
  limits.maxTextBytes = maxTextBytes;
  return limits;
}

ExtractorWorker::ExtractorWorker(WorkerLimits limits) : limits_(std::move(limits)) {
  if (limits_.program.empty()) unavailable_ = true;
}

ExtractorWorker::~ExtractorWorker() = default;

WorkerText ExtractorWorker::Extract(DocumentFormat format, const std::string& name,
                                    const std::string& bytes,
                                    const std::function<bool()>& keepGoing) {
  WorkerText out;
  if (unavailable_) return out;
  if (!process_) {
    std::string why;
    process_ = WorkerProcess::Start(
        limits_.program, {"--memory-mib", std::to_string(limits_.memoryMiB)}, &why);
    if (!process_) {
      DebugLog("no extractor worker (%s): such files are read as binary files", why.c_str());
      unavailable_ = true;
      return out;
    }
  }
  if (!Exchange(format, name, bytes, keepGoing, &out)) {
    process_.reset();  // whatever state it is in, the next file gets a fresh one
    out.outcome = WorkerOutcome::kUnreadable;
    out.text = std::string();
  }
  return out;
}

bool ExtractorWorker::Exchange(DocumentFormat format, const std::string& name,
                               const std::string& bytes,
                               const std::function<bool()>& keepGoing, WorkerText* out) {
  // One deadline covers all writes and reads for the file, so a slow step leaves less time for the
  // rest.
  WorkerDeadline deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(limits_.secondsPerFile);
  RequestHeader request;
  request.format = static_cast<uint32_t>(format);
  request.maxTextBytes = limits_.maxTextBytes;
  // A name past kMaxNameBytes is announced as length 0 and the write below then sends none of it,
  // so header and stream agree.
  request.nameBytes = static_cast<uint32_t>(name.size() > kMaxNameBytes ? 0 : name.size());
  request.contentBytes = bytes.size();
  std::string head = EncodeRequestHeader(request);
  std::string* why = &out->why;
  if (!process_->Write(head.data(), head.size(), deadline, keepGoing, why) ||
      !process_->Write(name.data(), request.nameBytes, deadline, keepGoing, why) ||
      !process_->Write(bytes.data(), bytes.size(), deadline, keepGoing, why)) {
    return false;
  }
  char replyBytes[kReplyHeaderBytes];
  ReplyHeader reply;
  if (!process_->Read(replyBytes, sizeof replyBytes, deadline, keepGoing, why)) return false;
  if (!DecodeReplyHeader(replyBytes, &reply)) {
    *why = "the worker broke the stream";
    return false;
  }
  // Checked before the resize below, so that a wrong length cannot set the size of the allocation.
  if (reply.textBytes > limits_.maxTextBytes) {
    *why = "the worker gave more text than allowed";
    return false;
  }
  // A string of its own, because why already points at out->why, where a failing Read reports.
  std::string reason(reply.reasonBytes, '\0');
  try {
    out->text.resize(static_cast<size_t>(reply.textBytes));
  } catch (const std::bad_alloc&) {
    *why = "no memory for the worker's text";
    return false;
  }
  if (!process_->Read(&reason[0], reason.size(), deadline, keepGoing, why) ||
      !process_->Read(&out->text[0], out->text.size(), deadline, keepGoing, why)) {
    return false;
  }
  out->outcome = reply.outcome;
  out->typeCode = static_cast<uint16_t>(reply.typeCode);
  out->truncated = (reply.flags & kReplyTruncated) != 0;
  out->why = std::move(reason);
  // The text was read even for the other outcomes, since bytes left in the stream would be taken
  // for the next reply's header.
  if (out->outcome != WorkerOutcome::kRead) out->text = std::string();
  return true;
}

}  // namespace dtss
