// Hands batches of walked files to a consumer on a thread of its own, in
// the order they come, so that a walk goes on listing folders while the
// batches before are compared. At most a few batches wait at once. The
// consumer runs on one thread only; what it uses is not to be touched by
// the caller until Finish() returned.
#ifndef ENGINE_BACKGROUND_SINK_H_
#define ENGINE_BACKGROUND_SINK_H_

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "file_walker.h"

namespace dtss {

class BackgroundSink {
 public:
  using Consumer = std::function<bool(std::vector<WalkedFile>*)>;
  // `consume` takes a batch (and may empty it); false from it ends the
  // consumption: later batches are dropped.
  explicit BackgroundSink(Consumer consume);
  ~BackgroundSink();  // Finish()
  BackgroundSink(const BackgroundSink&) = delete;
  BackgroundSink& operator=(const BackgroundSink&) = delete;

  // Takes the files out of `batch` for the consumer, waiting while too many
  // batches wait. False once the consumer said false.
  bool Push(std::vector<WalkedFile>* batch);
  // Waits until every batch is consumed and stops the thread. False when
  // the consumer said false.
  bool Finish();

 private:
  void Run();

  Consumer consume_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::vector<WalkedFile>> waiting_;
  bool busy_ = false;     // the consumer holds a batch
  bool closing_ = false;  // no more batches come
  bool failed_ = false;   // the consumer said false
  std::thread thread_;
};

}  // namespace dtss

#endif  // ENGINE_BACKGROUND_SINK_H_
