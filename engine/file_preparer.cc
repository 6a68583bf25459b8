#include "file_preparer.h"

#include <chrono>

#include "debug_log.h"
#include "file_system.h"
#include "file_text.h"

namespace dtss {
namespace {

constexpr size_t kBudgetBytes = 16u << 20;

}  // namespace

unsigned PreparerThreads() {
  unsigned n = std::thread::hardware_concurrency();
  if (n <= 2) return 1;
  return n - 1 > 8 ? 8 : n - 1;
}

FilePreparer::FilePreparer(bool skipBinary, uint32_t minTextRun, size_t maxBytes,
                           FoldSettings fold, TextForm form, unsigned threads)
    : skipBinary_(skipBinary),
      minTextRun_(minTextRun),
      maxBytes_(maxBytes),
      fold_(fold),
      form_(form) {
  if (threads < 1) threads = 1;
  for (unsigned t = 0; t < threads; ++t) threads_.emplace_back([this] { Work(); });
}

FilePreparer::~FilePreparer() {
  DebugLog("preparer: %zu files, writer waited %lld ms", added_,
           static_cast<long long>(waitedMs_));
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  startable_.notify_all();
  for (std::thread& t : threads_) t.join();
}

// Raw bytes, decoded text, word stream and its compressed form may all be
// alive at once.
size_t FilePreparer::Cost(uint64_t size) const {
  if (size > maxBytes_) size = maxBytes_;
  return static_cast<size_t>(size) * 3 + 4096;
}

bool FilePreparer::CanStart() const {
  return next_ < added_ &&
         (next_ == taken_ || reserved_ + Cost(slots_[next_ - taken_].size) <= kBudgetBytes);
}

void FilePreparer::Add(const std::string& path, uint64_t size) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    slots_.push_back(Slot{path, size, nullptr});
    ++added_;
  }
  startable_.notify_one();
}

void FilePreparer::Prepare(const std::string& path, TextPacker* packer, ExtractorWorker* worker,
                           PreparedFile* file) {
  std::string bytes;
  if (!ReadFileHead(path, maxBytes_, &bytes, &file->truncated)) {
    file->readFailed = true;
    return;
  }
  file->bytesRead = bytes.size();
  ExtractOptions options;
  options.skipBinary = skipBinary_;
  options.minTextRun = minTextRun_;
  options.maxBytes = maxBytes_;
  options.keepGoing = [this] { return !stop_.load(); };
  std::string folder, name;
  SplitPath(path, &folder, &name);
  Extracted text = ExtractFileText(bytes, name, options, worker, &file->why);
  bytes = std::string();
  file->typeCode = text.typeCode;
  file->skipped = text.skipped;
  file->truncated = file->truncated || text.truncated;
  if (!text.ok) {
    file->extractFailed = true;
  } else if (!text.skipped) {
    file->words = static_cast<int64_t>(MakeWordStream(text.text, fold_, &file->stream));
    text.text = std::string();
    if (!packer->Pack(file->stream, &file->packed)) file->extractFailed = true;
  }
}

void FilePreparer::Work() {
  TextPacker packer(form_);
  ExtractorWorker worker(DefaultWorkerLimits(maxBytes_));  // started on first use
  for (;;) {
    size_t i;
    std::string path;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      startable_.wait(lock, [this] { return stop_ || CanStart(); });
      if (stop_) return;
      i = next_++;
      const Slot& slot = slots_[i - taken_];
      reserved_ += Cost(slot.size);
      path = slot.path;
      if (CanStart()) startable_.notify_one();
    }
    auto file = std::make_unique<PreparedFile>();
    Prepare(path, &packer, &worker, file.get());
    {
      // The slot is still there: the writer takes a file only once done.
      std::lock_guard<std::mutex> lock(mutex_);
      slots_[i - taken_].done = std::move(file);
      if (i != taken_) continue;  // not the file the writer waits for
    }
    done_.notify_one();
  }
}

bool FilePreparer::Take(PreparedFile* out, const std::function<bool()>& waiting) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (slots_.empty()) return false;
  auto start = std::chrono::steady_clock::now();
  while (!slots_.front().done) {
    done_.wait_for(lock, std::chrono::milliseconds(50));
    if (slots_.front().done) break;
    lock.unlock();
    bool goOn = waiting ? waiting() : true;
    lock.lock();
    if (!goOn) return false;
  }
  waitedMs_ += std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now() - start)
                   .count();
  *out = std::move(*slots_.front().done);
  reserved_ -= Cost(slots_.front().size);
  slots_.pop_front();
  ++taken_;
  lock.unlock();
  startable_.notify_one();
  return true;
}

}  // namespace dtss
