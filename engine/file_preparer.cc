#include "file_preparer.h"

#include <chrono>
#include <utility>

#include "debug_log.h"
#include "document_format.h"
#include "file_system.h"
#include "file_text.h"

namespace dtss {
namespace {

constexpr size_t kBudgetBytes = 16u << 20;
// Counted for every file beside its data: buffers, the slot, the result.
constexpr size_t kSlack = 4096;

}  // namespace

unsigned PreparerThreads() {
  unsigned n = std::thread::hardware_concurrency();
  if (n <= 2) return 1;
  return n - 1 > 8 ? 8 : n - 1;
}

FilePreparer::FilePreparer(bool skipBinary, uint32_t minTextRun, size_t maxBytes,
                           FoldSettings fold, TextForm form, unsigned threads)
    : FilePreparer(skipBinary, minTextRun, maxBytes, fold, form, threads,
                   DefaultWorkerLimits(maxBytes)) {}

FilePreparer::FilePreparer(bool skipBinary, uint32_t minTextRun, size_t maxBytes,
                           FoldSettings fold, TextForm form, unsigned threads,
                           WorkerLimits worker)
    : skipBinary_(skipBinary),
      minTextRun_(minTextRun),
      maxBytes_(maxBytes),
      fold_(fold),
      form_(form),
      workerLimits_(std::move(worker)) {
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
  room_.notify_all();
  for (std::thread& t : threads_) t.join();
}

// Before a file is read: its bytes, all that is sure before its format is
// known.
size_t FilePreparer::Cost(uint64_t size) const {
  if (size > maxBytes_) size = maxBytes_;
  return static_cast<size_t>(size) + kSlack;
}

bool FilePreparer::CanStart() const {
  return next_ < added_ &&
         (next_ == taken_ || reserved_ + Cost(slots_[next_ - taken_].size) <= kBudgetBytes);
}

void FilePreparer::SetHeld(Slot* slot, size_t bytes) {
  bool freed = bytes < slot->held;
  reserved_ = reserved_ - slot->held + bytes;
  slot->held = bytes;
  if (freed) {
    startable_.notify_one();
    room_.notify_all();
  }
}

void FilePreparer::Hold(size_t index, size_t bytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  SetHeld(&slots_[index - taken_], bytes);
}

void FilePreparer::HoldWhenRoom(size_t index, size_t bytes) {
  std::unique_lock<std::mutex> lock(mutex_);
  // The file the writer waits for never waits, so every file gets room in
  // the end.
  room_.wait(lock, [&] {
    return stop_ || index == taken_ ||
           reserved_ - slots_[index - taken_].held + bytes <= kBudgetBytes;
  });
  SetHeld(&slots_[index - taken_], bytes);
}

void FilePreparer::Add(const std::string& path, uint64_t size) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    slots_.push_back(Slot{path, size, 0, nullptr});
    ++added_;
  }
  startable_.notify_one();
}

void FilePreparer::Prepare(size_t index, const std::string& path, TextPacker* packer,
                           WordCounter* counter, ExtractorWorker* worker, PreparedFile* file) {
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
  // While the worker reads a document, this process holds only the
  // document's bytes: what the worker's text costs is counted once it is
  // here. So documents much larger than their text (most PDFs) are read
  // side by side. Read here, the bytes, the decoded text, the word stream
  // and its compressed form may all be alive at once.
  if (worker == nullptr || DetectDocumentFormat(bytes, name) == DocumentFormat::kNone) {
    HoldWhenRoom(index, 3 * bytes.size() + kSlack);
  }
  Extracted text = ExtractFileText(std::move(bytes), name, options, worker, &file->why);
  bytes = std::string();  // when the text did not take it over
  file->typeCode = text.typeCode;
  file->skipped = text.skipped;
  file->truncated = file->truncated || text.truncated;
  if (!text.ok) {
    file->extractFailed = true;
  } else if (!text.skipped) {
    // The text and its word stream are alive together, then the stream and
    // its compressed form.
    Hold(index, 2 * text.text.size() + kSlack);
    file->words = static_cast<int64_t>(MakeWordStream(text.text, fold_, &file->stream));
    counter->Count(file->stream, fold_, &file->counts);
    text.text = std::string();
    if (!packer->Pack(file->stream, &file->packed)) file->extractFailed = true;
  }
}

void FilePreparer::Work() {
  TextPacker packer(form_);
  WordCounter counter;
  ExtractorWorker worker(workerLimits_);  // started on first use
  for (;;) {
    size_t i;
    std::string path;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      startable_.wait(lock, [this] { return stop_ || CanStart(); });
      if (stop_) return;
      i = next_++;
      Slot& slot = slots_[i - taken_];
      slot.held = Cost(slot.size);
      reserved_ += slot.held;
      path = slot.path;
      if (CanStart()) startable_.notify_one();
    }
    auto file = std::make_unique<PreparedFile>();
    Prepare(i, path, &packer, &counter, &worker, file.get());
    bool oldest;
    {
      // The slot is still there: the writer takes a file only once done.
      // From here on it holds what waits for the writer.
      std::lock_guard<std::mutex> lock(mutex_);
      Slot& slot = slots_[i - taken_];
      SetHeld(&slot, file->stream.size() + file->packed.size() + kSlack);
      slot.done = std::move(file);
      oldest = i == taken_;
    }
    if (oldest) done_.notify_one();  // the file the writer waits for
  }
}

size_t FilePreparer::prepared() {
  std::lock_guard<std::mutex> lock(mutex_);
  size_t count = 0;
  for (const Slot& slot : slots_) count += slot.done ? 1 : 0;
  return count;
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
  reserved_ -= slots_.front().held;
  slots_.pop_front();
  ++taken_;
  lock.unlock();
  startable_.notify_one();
  room_.notify_all();  // the next file may be the oldest now
  return true;
}

}  // namespace dtss
