#include "word_files_gatherer.h"

#include <algorithm>
#include <cstring>

#include "word_files.h"

namespace dtss {
namespace {

constexpr size_t kMostWaiting = 64;
// About what a gathered word costs beside its list and its bytes: its
// entry, its slots in the table and its place in the word order.
constexpr size_t kWordEntryBytes = 112;
// Room made for this many words when the first file comes.
constexpr size_t kFirstRoom = size_t{1} << 16;

// The first eight bytes of a word as a number that orders as they do.
uint64_t OrderKey(std::string_view word) {
  uint64_t key = 0;
  size_t n = std::min<size_t>(word.size(), 8);
  for (size_t i = 0; i < n; ++i) {
    key |= uint64_t{static_cast<unsigned char>(word[i])} << (56 - 8 * i);
  }
  return key;
}

}  // namespace

const std::vector<uint32_t>& WordFilesGatherer::WordOrder() {
  // Most words differ in their first bytes: those are compared as numbers
  // held beside the index, and only words that share them are read.
  const Gathered& gathered = Wait();
  keys_.clear();
  for (size_t k = 0; k < gathered.words.size(); ++k) {
    keys_.emplace_back(OrderKey(gathered.Text(gathered.words[k])), static_cast<uint32_t>(k));
  }
  std::sort(keys_.begin(), keys_.end(), [&gathered](const auto& a, const auto& b) {
    if (a.first != b.first) return a.first < b.first;
    return gathered.Text(gathered.words[a.second]) < gathered.Text(gathered.words[b.second]);
  });
  order_.clear();
  for (const auto& key : keys_) order_.push_back(key.second);
  return order_;
}

WordFilesGatherer::~WordFilesGatherer() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  work_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void WordFilesGatherer::Add(int64_t id, CountedWords counts) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!thread_.joinable()) {
    MakeRoom(kFirstRoom);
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

const WordFilesGatherer::Gathered& WordFilesGatherer::Wait() {
  std::unique_lock<std::mutex> lock(mutex_);
  room_.wait(lock, [this] { return waiting_.empty() && !busy_; });
  return gathered_;
}

void WordFilesGatherer::Clear() {
  std::unique_lock<std::mutex> lock(mutex_);
  room_.wait(lock, [this] { return waiting_.empty() && !busy_; });
  gathered_.words.clear();
  gathered_.bytes.clear();
  std::fill(slots_.begin(), slots_.end(), 0);
  bytes_ = 0;
}

void WordFilesGatherer::Release() {
  Clear();
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<Gathered::Word>().swap(gathered_.words);
  std::string().swap(gathered_.bytes);
  std::vector<uint32_t>().swap(slots_);
  std::vector<uint32_t>().swap(order_);
  std::vector<std::pair<uint64_t, uint32_t>>().swap(keys_);
}

void WordFilesGatherer::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    work_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
    if (stopping_) return;
    std::deque<std::pair<int64_t, CountedWords>> files;
    files.swap(waiting_);
    busy_ = true;
    room_.notify_all();
    lock.unlock();
    for (const auto& file : files) Gather(file.first, file.second);
    files.clear();  // frees the words outside the lock
    lock.lock();
    busy_ = false;
    room_.notify_all();
  }
}

void WordFilesGatherer::MakeRoom(size_t words) {
  size_t size = slots_.empty() ? 64 : slots_.size();
  while (size < 2 * words) size <<= 1;
  if (size == slots_.size()) return;
  slots_.assign(size, 0);
  const size_t mask = size - 1;
  for (size_t k = 0; k < gathered_.words.size(); ++k) {
    size_t i = static_cast<size_t>(gathered_.words[k].hash) & mask;
    while (slots_[i] != 0) i = (i + 1) & mask;
    slots_[i] = static_cast<uint32_t>(k + 1);
  }
}

// Runs without the lock: only this thread touches gathered_ and slots_
// while it is busy, and Wait and Clear wait until it is idle. bytes_ is updated
// under the lock.
void WordFilesGatherer::Gather(int64_t id, const CountedWords& counts) {
  MakeRoom(gathered_.words.size() + counts.words.size());
  const size_t mask = slots_.size() - 1;
  size_t added = 0;
  for (const CountedWords::Word& word : counts.words) {
    // One look-up a word, by the hash its file's count made.
    size_t i = static_cast<size_t>(word.hash) & mask;
    Gathered::Word* entry = nullptr;
    for (;; i = (i + 1) & mask) {
      uint32_t slot = slots_[i];
      if (slot == 0) break;
      Gathered::Word& candidate = gathered_.words[slot - 1];
      if (candidate.hash == word.hash && candidate.size == word.size &&
          std::memcmp(gathered_.bytes.data() + candidate.at, counts.bytes.data() + word.at,
                      word.size) == 0) {
        entry = &candidate;
        break;
      }
    }
    if (entry == nullptr) {
      gathered_.words.emplace_back();
      entry = &gathered_.words.back();
      entry->at = gathered_.bytes.size();
      entry->size = word.size;
      entry->hash = word.hash;
      entry->files.first = entry->files.last = id;
      gathered_.bytes.append(counts.bytes, word.at, word.size);
      slots_[i] = static_cast<uint32_t>(gathered_.words.size());
      added += kWordEntryBytes + word.size;
    }
    Files& files = entry->files;
    size_t before = files.list.size();
    AppendFileHits(files.last, id, word.count, &files.list);
    files.last = id;
    added += files.list.size() - before;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  bytes_ += added;
}

}  // namespace dtss
