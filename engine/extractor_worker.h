// The engine's side of one extractor worker (extractors/worker_main.cc): it
// hands the worker a file's bytes and takes back the file's text, within a
// time, memory and text bound per file. The worker is started on first use
// and kept for the files that follow; after a worker dies, hangs, breaks the
// stream or passes a bound it is ended and the next file gets a fresh one.
// One object per reading thread; not shared between threads.
#ifndef ENGINE_EXTRACTOR_WORKER_H_
#define ENGINE_EXTRACTOR_WORKER_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "document_format.h"
#include "worker_process.h"
#include "worker_protocol.h"

namespace dtss {

struct WorkerLimits {
  std::string program;           // the worker program; empty: none to be had
  int64_t secondsPerFile = 120;  // wall time from request to whole reply
  uint32_t memoryMiB = 2048;     // the worker's address space
  size_t maxTextBytes = size_t{256} << 20;
};

// The default limits with `maxTextBytes`, the program beside the engine,
// and what the environment sets: IDXLIB_WORKER_SECONDS (1 to 86400) and
// IDXLIB_WORKER_MEMORY_MIB (64 to 65536).
WorkerLimits DefaultWorkerLimits(size_t maxTextBytes);

struct WorkerText {
  WorkerOutcome outcome = WorkerOutcome::kNotMine;
  uint16_t typeCode = 0;
  bool truncated = false;  // the text was cut at maxTextBytes
  std::string text;        // UTF-8, with kRead
  std::string why;         // with kUnreadable: for the log
};

class ExtractorWorker {
 public:
  explicit ExtractorWorker(WorkerLimits limits);
  ~ExtractorWorker();  // ends the worker

  // The text of a file of `format`. kNotMine when the worker takes no such
  // file or there is no worker to be had (the engine then extracts the file
  // itself); kUnreadable when the worker judged the file unreadable, or
  // died, hung, broke the stream or passed a bound over it, or `keepGoing`
  // (asked about every 50 ms; may be empty) returned false.
  WorkerText Extract(DocumentFormat format, const std::string& name, const std::string& bytes,
                     const std::function<bool()>& keepGoing);

 private:
  bool Exchange(DocumentFormat format, const std::string& name, const std::string& bytes,
                const std::function<bool()>& keepGoing, WorkerText* out);

  WorkerLimits limits_;
  std::unique_ptr<WorkerProcess> process_;
  bool unavailable_ = false;  // a start failed: the rest go in process
};

}  // namespace dtss

#endif  // ENGINE_EXTRACTOR_WORKER_H_
