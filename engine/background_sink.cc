#include "background_sink.h"

#include <utility>

namespace dtss {
namespace {

// Batches waiting at most: enough to keep the consumer busy while the walk
// lists a large folder, few enough that memory stays small.
constexpr size_t kMaxWaiting = 4;

}  // namespace

BackgroundSink::BackgroundSink(Consumer consume)
    : consume_(std::move(consume)), thread_([this] { Run(); }) {}

BackgroundSink::~BackgroundSink() { Finish(); }

bool BackgroundSink::Push(std::vector<WalkedFile>* batch) {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return failed_ || waiting_.size() < kMaxWaiting; });
  if (!failed_) waiting_.push_back(std::move(*batch));
  batch->clear();
  changed_.notify_all();
  return !failed_;
}

bool BackgroundSink::Finish() {
  {
    std::unique_lock<std::mutex> lock(mutex_);
    closing_ = true;
    changed_.notify_all();
    changed_.wait(lock, [this] { return waiting_.empty() && !busy_; });
  }
  if (thread_.joinable()) thread_.join();
  std::lock_guard<std::mutex> lock(mutex_);
  return !failed_;
}

void BackgroundSink::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return closing_ || !waiting_.empty(); });
    if (waiting_.empty()) return;  // closing, and nothing left
    std::vector<WalkedFile> batch = std::move(waiting_.front());
    waiting_.pop_front();
    busy_ = true;
    lock.unlock();
    bool ok = consume_(&batch);
    lock.lock();
    busy_ = false;
    if (!ok) {
      failed_ = true;
      waiting_.clear();
    }
    changed_.notify_all();
  }
}

}  // namespace dtss
