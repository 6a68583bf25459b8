/*
 * Holds the process-wide engine state behind one mutex. Start and ShutDown count start-ups and
 * keep the handler registrations, which TargetFor searches when a job needs somewhere to send its
 * text. Getters return copies, so callers hold no reference into the state once the lock is
 * released.
 */
#include "engine_state.h"

#include <cstring>

namespace dtss {
namespace {

std::string FieldText(const char* field, size_t width) {
  // strnlen stops at the field's width, so a field filled to its end without a NUL is read
  // correctly.
  return std::string(field, strnlen(field, width));
}

}  // namespace

EngineState& EngineState::Get() {
  static EngineState* state = new EngineState;  // never destroyed: the
  return *state;  // engine may be called while the process exits
}

void EngineState::Start(const idxengine::EngineInitRecord& record) {
  std::lock_guard<std::mutex> lock(mutex_);
  ++starts_;
  baseDir_ = FieldText(record.indexBaseDir, sizeof(record.indexBaseDir));
  libraryDir_ = FieldText(record.libraryDir, sizeof(record.libraryDir));
  MessageTarget target{record.messageHandler, record.userData};
  newest_ = target;
  for (Registration& r : registrations_) {
    // Starting again with known user data replaces its handler instead of adding a second entry.
    if (r.userData == record.userData) {
      r.target = target;
      return;
    }
  }
  registrations_.push_back({record.userData, target});
}

void EngineState::ShutDown() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (starts_ > 0) --starts_;
  // The last shutdown drops the handlers, but folders and options stay for a later start.
  if (starts_ == 0) {
    registrations_.clear();
    newest_ = MessageTarget();
  }
}

bool EngineState::started() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return starts_ > 0;
}

MessageTarget EngineState::TargetFor(void* jobUserData) const {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const Registration& r : registrations_) {
    if (r.userData == jobUserData) return r.target;
  }
  return newest_;
}

std::string EngineState::baseDir() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return baseDir_;
}

EngineOptions EngineState::options() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return options_;
}

void EngineState::SetOptions(const EngineOptions& options) {
  std::lock_guard<std::mutex> lock(mutex_);
  options_ = options;
}

}  // namespace dtss
