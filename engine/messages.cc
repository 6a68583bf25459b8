/*
 * Carries a job's status messages to the host's callback and its closing error to the message
 * handler. A stop answer to any status message sets a latch that is not cleared here, and both
 * continue queries report it from then on.
 */
#include "messages.h"

#include <cstdio>

#include "debug_log.h"

namespace dtss {

using idxengine::EngineProgressRecord;
using idxengine::EngineStatusMessage;

std::string FormatError(int number, const std::string& detail) {
  // Sixteen bytes just fit the longest int: 3 letters, 11 characters for -2147483648, a space and
  // the ending zero.
  char head[16];
  std::snprintf(head, sizeof(head), "ERR%-4d ", number);
  return head + detail;
}

Reporter::Reporter(idxengine::EngineStatusCallback callback, void* userData,
                   MessageTarget target)
    : callback_(callback),
      userData_(userData),
      target_(target),
      lastQuery_(std::chrono::steady_clock::now()) {}

int32_t Reporter::Send(int32_t code, int32_t value, const char* text,
                       EngineProgressRecord* progress) {
  if (callback_ == nullptr) return stopped_ ? idxengine::kAnswerStop : 0;
  EngineStatusMessage message{};
  message.value = value;
  message.text = text;
  message.progress = progress;
  message.answer = 0;
  message.code = code;
  int32_t answer = callback_(userData_, &message);
  // The host may ask to stop through the return value or through the record's answer field; either
  // one is enough.
  if (answer == idxengine::kAnswerStop ||
      message.answer == idxengine::kAnswerStop) {
    if (!stopped_) DebugLog("stop asked at message %d", code);
    stopped_ = true;
    return idxengine::kAnswerStop;
  }
  return answer;
}

bool Reporter::Continue() {
  // Stamped before the callback runs, so time the host spends answering counts towards the next 50
  // ms.
  lastQuery_ = std::chrono::steady_clock::now();
  Send(idxengine::kStatusContinueQuery, 0, nullptr, nullptr);
  return !stopped_;
}

bool Reporter::ContinueIfDue() {
  if (stopped_) return false;
  auto now = std::chrono::steady_clock::now();
  if (now - lastQuery_ < std::chrono::milliseconds(50)) return true;
  return Continue();
}

void Reporter::Finish(const JobError& error) {
  // Number 4 is still reported, although failed() is false for it.
  if (error.number == 0) return;
  std::string text = FormatError(error.number, error.detail);
  DebugLog("%s", text.c_str());
  if (target_.handler != nullptr) target_.handler(target_.userData, text.c_str());
}

}  // namespace dtss
