// The engine's side of a job's conversation with the host: status messages
// through the job's status callback, with the stop latch, and the one error
// text a job may end with, through the host's message handler. One Reporter
// per job, used on the job's thread only.
#ifndef ENGINE_MESSAGES_H_
#define ENGINE_MESSAGES_H_

#include <chrono>
#include <cstdint>
#include <string>

#include "engine_state.h"
#include "interfaces/engine_records.h"

namespace dtss {

// "ERRn    detail": the number left-aligned in the 4th to 7th characters,
// where the library reads it.
std::string FormatError(int number, const std::string& detail);

// The outcome of a job: 0 for plain success (no message is sent), else an
// error number and its detail.
struct JobError {
  int number = 0;
  std::string detail;
  bool failed() const { return number != 0 && number != 4; }
};

class Reporter {
 public:
  Reporter(idxengine::EngineStatusCallback callback, void* userData,
           MessageTarget target);

  // Sends one status message and returns the host's answer. An answer of
  // -2 latches stopped(); later messages are still sent.
  int32_t Send(int32_t code, int32_t value, const char* text,
               idxengine::EngineProgressRecord* progress);

  // A continue query (1001). False when the host asked to stop, now or
  // before.
  bool Continue();
  // A continue query only when 50 ms have passed since the last one.
  bool ContinueIfDue();

  bool stopped() const { return stopped_; }

  // Sends the job's deciding message, the last thing a job says. Does
  // nothing for plain success.
  void Finish(const JobError& error);

 private:
  idxengine::EngineStatusCallback callback_;
  void* userData_;
  MessageTarget target_;
  bool stopped_ = false;
  std::chrono::steady_clock::time_point lastQuery_;
};

}  // namespace dtss

#endif  // ENGINE_MESSAGES_H_
