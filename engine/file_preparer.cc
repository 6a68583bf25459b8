#include "file_preparer.h"

#include <chrono>

#include "debug_log.h"
#include "file_system.h"
#include "index_store.h"

namespace dtss {
namespace {

constexpr size_t kBudgetBytes = 16u << 20;

}  // namespace

unsigned PreparerThreads() {
  unsigned n = std::thread::hardware_concurrency();
  if (n <= 2) return 1;
  return n - 1 > 8 ? 8 : n - 1;
}

FilePreparer::FilePreparer(std::vector<Item> items, bool skipBinary,
                           uint32_t minTextRun, FoldSettings fold,
                           unsigned threads)
    : items_(std::move(items)),
      skipBinary_(skipBinary),
      minTextRun_(minTextRun),
      fold_(fold),
      done_(items_.size()) {
  if (threads < 1) threads = 1;
  if (threads > items_.size()) threads = static_cast<unsigned>(items_.size());
  for (unsigned t = 0; t < threads; ++t) threads_.emplace_back([this] { Work(); });
}

FilePreparer::~FilePreparer() {
  DebugLog("preparer: %zu files, writer waited %lld ms", items_.size(),
           static_cast<long long>(waitedMs_));
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  for (std::thread& t : threads_) t.join();
}

// Raw bytes, decoded text, word stream and its compressed form may all be
// alive at once.
size_t FilePreparer::Cost(size_t i) const {
  uint64_t size = items_[i].size;
  if (size > kMaxFileBytes) size = kMaxFileBytes;
  return static_cast<size_t>(size) * 3 + 4096;
}

void FilePreparer::Work() {
  for (;;) {
    size_t i;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [this] {
        return stop_ || next_ >= items_.size() || next_ == taken_ ||
               reserved_ + Cost(next_) <= kBudgetBytes;
      });
      if (stop_ || next_ >= items_.size()) return;
      i = next_++;
      reserved_ += Cost(i);
    }
    auto file = std::make_unique<PreparedFile>();
    std::string bytes;
    if (!ReadFileHead(*items_[i].path, kMaxFileBytes, &bytes, &file->truncated)) {
      file->readFailed = true;
    } else {
      file->bytesRead = bytes.size();
      ExtractOptions options;
      options.skipBinary = skipBinary_;
      options.minTextRun = minTextRun_;
      options.keepGoing = [this] { return !stop_.load(); };
      std::string folder, name;
      SplitPath(*items_[i].path, &folder, &name);
      Extracted text = ExtractText(bytes, name, options);
      bytes = std::string();
      file->typeCode = text.typeCode;
      file->skipped = text.skipped;
      if (!text.ok) {
        file->extractFailed = true;
      } else if (!text.skipped) {
        file->words = static_cast<int64_t>(MakeWordStream(text.text, fold_, &file->stream));
        text.text = std::string();
        if (!PackText(file->stream, &file->packed)) file->extractFailed = true;
      }
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_[i] = std::move(file);
    }
    changed_.notify_all();
  }
}

bool FilePreparer::Take(size_t i, PreparedFile* out,
                        const std::function<bool()>& waiting) {
  std::unique_lock<std::mutex> lock(mutex_);
  auto start = std::chrono::steady_clock::now();
  while (!done_[i]) {
    changed_.wait_for(lock, std::chrono::milliseconds(50));
    if (done_[i]) break;
    lock.unlock();
    bool goOn = waiting ? waiting() : true;
    lock.lock();
    if (!goOn) return false;
  }
  waitedMs_ += std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now() - start)
                   .count();
  *out = std::move(*done_[i]);
  done_[i].reset();
  reserved_ -= Cost(i);
  taken_ = i + 1;
  lock.unlock();
  changed_.notify_all();
  return true;
}

}  // namespace dtss
