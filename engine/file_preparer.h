// Reads, extracts and prepares the files of an index job on several threads,
// so that the job's one writing thread only stores. Files are handed over in
// the order given. Memory in flight is bounded: a file is started only while
// the prepared data waiting for the writer stays under a budget (the file
// the writer waits for is always started). Take() and the destructor are
// for the writer's thread only.
#ifndef ENGINE_FILE_PREPARER_H_
#define ENGINE_FILE_PREPARER_H_

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "text_extraction.h"
#include "tokenizer.h"

namespace dtss {

struct PreparedFile {
  bool readFailed = false;     // the file could not be read
  bool extractFailed = false;  // its content could not be decoded
  bool skipped = false;        // a binary file passed over
  bool truncated = false;      // only its start was read
  uint16_t typeCode = 0;
  size_t bytesRead = 0;
  int64_t words = 0;
  std::string stream;  // word stream (MakeWordStream)
  std::string packed;  // the stream compressed (PackText)
};

class FilePreparer {
 public:
  struct Item {
    const std::string* path;  // owned by the caller, alive until destruction
    uint64_t size;
  };

  // Starts `threads` threads (at least one) over the items.
  FilePreparer(std::vector<Item> items, bool skipBinary, uint32_t minTextRun,
               FoldSettings fold, unsigned threads);
  ~FilePreparer();  // stops the threads and waits for them

  // Hands over item i, which must be the next one not yet taken. While it
  // waits, `waiting` is called about every 50 ms; when it returns false the
  // wait is given up and Take returns false.
  bool Take(size_t i, PreparedFile* out, const std::function<bool()>& waiting);

 private:
  void Work();
  size_t Cost(size_t i) const;

  std::vector<Item> items_;
  bool skipBinary_;
  uint32_t minTextRun_;
  FoldSettings fold_;
  std::vector<std::unique_ptr<PreparedFile>> done_;
  std::mutex mutex_;
  std::condition_variable changed_;
  size_t next_ = 0;    // next item to start
  size_t taken_ = 0;   // items the writer has taken
  size_t reserved_ = 0;  // memory budget held by started, untaken items
  std::atomic<bool> stop_{false};
  int64_t waitedMs_ = 0;  // time the writer spent waiting, for the log
  std::vector<std::thread> threads_;
};

// A sensible number of preparing threads for this machine.
unsigned PreparerThreads();

}  // namespace dtss

#endif  // ENGINE_FILE_PREPARER_H_
