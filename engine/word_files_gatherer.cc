#include "word_files_gatherer.h"

namespace dtss {
namespace {

constexpr size_t kMostWaiting = 64;
// About what a gathered word costs beside its list: its entry in the map.
constexpr size_t kWordEntryBytes = 112;

}  // namespace

WordFilesGatherer::~WordFilesGatherer() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  work_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void WordFilesGatherer::Add(int64_t id, WordCounts counts) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!thread_.joinable()) {
    gathered_.reserve(1u << 18);
    thread_ = std::thread(&WordFilesGatherer::Run, this);
  }
  room_.wait(lock, [this] { return waiting_.size() < kMostWaiting; });
  waiting_.emplace_back(id, std::move(counts));
  // The thread only waits on an empty queue: it takes every waiting file
  // at once.
  if (waiting_.size() == 1) work_.notify_one();
}

bool WordFilesGatherer::HoldsAtLeast(size_t bytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  return bytes_ >= bytes;
}

WordFilesGatherer::Gathered WordFilesGatherer::Take() {
  std::unique_lock<std::mutex> lock(mutex_);
  room_.wait(lock, [this] { return waiting_.empty() && !busy_; });
  Gathered out;
  out.swap(gathered_);
  // The next files bring mostly the same words: room for them spares the
  // map its growing.
  gathered_.reserve(out.size());
  bytes_ = 0;
  return out;
}

void WordFilesGatherer::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    work_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
    if (stopping_) return;
    std::deque<std::pair<int64_t, WordCounts>> files;
    files.swap(waiting_);
    busy_ = true;
    room_.notify_all();
    lock.unlock();
    for (auto& file : files) Gather(file.first, &file.second);
    files.clear();  // frees the words outside the lock
    lock.lock();
    busy_ = false;
    room_.notify_all();
  }
}

// Runs without the lock: only this thread touches gathered_ between Take
// calls, and Take waits until it is idle. bytes_ is updated under the lock.
void WordFilesGatherer::Gather(int64_t id, WordCounts* counts) {
  size_t added = 0;
  for (auto& word : *counts) {
    // One look-up a word; the word's string is taken only when it is new.
    auto inserted = gathered_.try_emplace(std::move(word.first));
    Files& files = inserted.first->second;
    size_t before = files.list.size();
    if (inserted.second) {
      files.first = files.last = id;
      added += kWordEntryBytes + inserted.first->first.size();
    }
    AppendFileHits(files.last, id, word.second, &files.list);
    files.last = id;
    added += files.list.size() - before;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  bytes_ += added;
}

}  // namespace dtss
