// Reads, extracts and prepares the files of an index job on several threads,
// so that the job's one writing thread only stores. Each thread keeps an
// extractor worker of its own for the formats the worker reads. The writer queues files
// with Add() as it goes and takes them back in the same order, keeping only
// a window of the job's files in hand. Memory in flight is bounded: a file
// is started only while what the started files hold stays under a budget
// (the file the writer waits for is always started). A file counts what it
// holds as it goes: its bytes until its format is known, and no more while
// the extractor worker reads it; read here, room for its text and word
// stream beside the bytes (waiting for that room while other files hold
// it); then its text, then its prepared data until the writer takes it. Add(), Take()
// and the destructor are for the writer's thread only.
#ifndef ENGINE_FILE_PREPARER_H_
#define ENGINE_FILE_PREPARER_H_

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "extractor_worker.h"
#include "text_codec.h"
#include "text_extraction.h"
#include "tokenizer.h"
#include "word_counter.h"

namespace dtss {

struct PreparedFile {
  bool readFailed = false;     // the file could not be read
  bool extractFailed = false;  // its content could not be decoded
  bool skipped = false;        // a binary file passed over
  bool truncated = false;      // only its start was read
  uint16_t typeCode = 0;
  size_t bytesRead = 0;
  int64_t words = 0;
  std::string stream;   // word stream (MakeWordStream)
  CountedWords counts;  // its words, counted (WordCounter)
  std::string packed;   // the stream compressed in the preparer's form
  std::string why;      // with extractFailed: the reason, when one is known
};

class FilePreparer {
 public:
  // Starts `threads` threads (at least one). A file is read up to
  // `maxBytes`; its word stream is compressed in `form`. Each thread's
  // extractor worker runs under `worker` (by default DefaultWorkerLimits).
  FilePreparer(bool skipBinary, uint32_t minTextRun, size_t maxBytes, FoldSettings fold,
               TextForm form, unsigned threads);
  FilePreparer(bool skipBinary, uint32_t minTextRun, size_t maxBytes, FoldSettings fold,
               TextForm form, unsigned threads, WorkerLimits worker);
  ~FilePreparer();  // stops the threads and waits for them

  // Queues a file (its size as listed, for the budget) after those queued
  // before.
  void Add(const std::string& path, uint64_t size);
  // Files queued and not yet taken.
  size_t queued() const { return added_ - taken_; }
  // Files prepared and not yet taken.
  size_t prepared();

  // Hands over the oldest queued file not yet taken (REQUIRES: queued() > 0).
  // While it waits, `waiting` is called about every 50 ms; when it returns
  // false the wait is given up and Take returns false.
  bool Take(PreparedFile* out, const std::function<bool()>& waiting);

 private:
  struct Slot {
    std::string path;
    uint64_t size;
    size_t held;  // its part of reserved_ once started
    std::unique_ptr<PreparedFile> done;
  };
  void Work();
  size_t Cost(uint64_t size) const;
  bool CanStart() const;  // with mutex_ held
  // Sets what started file `index`, not yet done, holds of the budget;
  // HoldWhenRoom first waits until that fits, or the file is the one the
  // writer waits for. SetHeld: the same with mutex_ held.
  void Hold(size_t index, size_t bytes);
  void HoldWhenRoom(size_t index, size_t bytes);
  void SetHeld(Slot* slot, size_t bytes);
  void Prepare(size_t index, const std::string& path, TextPacker* packer,
               WordCounter* counter, ExtractorWorker* worker, PreparedFile* file);

  bool skipBinary_;
  uint32_t minTextRun_;
  size_t maxBytes_;
  FoldSettings fold_;
  TextForm form_;
  WorkerLimits workerLimits_;
  std::mutex mutex_;
  // Threads wait on startable_ for a file they may start (each one woken
  // wakes the next while more may start) and on room_ for more of the
  // budget, the writer on done_ for the oldest file.
  std::condition_variable startable_;
  std::condition_variable room_;
  std::condition_variable done_;
  std::deque<Slot> slots_;  // from the oldest file not yet taken
  size_t added_ = 0;     // files queued so far
  size_t taken_ = 0;     // files the writer has taken (slots_ starts there)
  size_t next_ = 0;      // next file to start
  size_t reserved_ = 0;  // memory budget held by started, untaken files
  std::atomic<bool> stop_{false};
  int64_t waitedMs_ = 0;  // time the writer spent waiting, for the log
  std::vector<std::thread> threads_;
};

// A sensible number of preparing threads for this machine.
unsigned PreparerThreads();

}  // namespace dtss

#endif  // ENGINE_FILE_PREPARER_H_
