// What the engine keeps between calls: the folders and message handlers
// given at start-up, and the options. One instance per process, shared by
// every host handle that starts the engine. Thread-safe: every member
// function takes the state's lock.
#ifndef ENGINE_ENGINE_STATE_H_
#define ENGINE_ENGINE_STATE_H_

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "interfaces/engine_records.h"

namespace dtss {

// The most of a file that is read and indexed unless the options say
// otherwise.
constexpr size_t kDefaultMaxFileBytes = size_t{256} << 20;

struct EngineOptions {
  bool skipUnchanged = true;
  uint32_t minTextRun = 4;
  uint32_t readerThreads = 0;  // 0: automatic
  uint32_t writerParts = 0;    // 0: automatic
  size_t maxFileBytes = kDefaultMaxFileBytes;
};

// Where a job's error text goes: the message handler that the host gave
// with the same user data as the job's status callback.
struct MessageTarget {
  idxengine::EngineMessageHandler handler = nullptr;
  void* userData = nullptr;
};

class EngineState {
 public:
  static EngineState& Get();

  // Records one start-up. Several host handles may start the engine; each
  // registers its handler under its user data. The newest one is also the
  // fallback for jobs whose user data was never registered.
  void Start(const idxengine::EngineInitRecord& record);
  // One shutdown; the engine stays started until every start-up is matched.
  void ShutDown();
  bool started() const;

  MessageTarget TargetFor(void* jobUserData) const;
  std::string baseDir() const;

  EngineOptions options() const;
  void SetOptions(const EngineOptions& options);

 private:
  struct Registration {
    void* userData;
    MessageTarget target;
  };
  mutable std::mutex mutex_;
  int starts_ = 0;
  std::string baseDir_;
  std::string libraryDir_;
  std::vector<Registration> registrations_;
  MessageTarget newest_;
  EngineOptions options_;
};

}  // namespace dtss

#endif  // ENGINE_ENGINE_STATE_H_
