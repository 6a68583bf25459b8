// One part of the full-text data of an index being created, written on a
// thread of its own so that several parts take words at once. The job's
// thread hands words over with Add(); memory waiting in the queue is
// bounded (and as much again in the batch the part's thread is storing). All members but the thread's own loop are for the job's thread.
#ifndef ENGINE_SHARD_WRITER_H_
#define ENGINE_SHARD_WRITER_H_

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "messages.h"
#include "tokenizer.h"

struct sqlite3;

namespace dtss {

class ShardWriter {
 public:
  ShardWriter() = default;
  ~ShardWriter();  // abandons an unfinished part and removes its file

  // Creates the part's scratch file and starts its thread.
  JobError Start(const std::string& path, FoldSettings fold);
  // Queues the word stream of file `id`. Waits while the queue is full,
  // calling `waiting` about every 50 ms; false when `waiting` said stop or
  // the part failed.
  bool Add(int64_t id, std::string stream, const std::function<bool()>& waiting);
  // Lets the part's thread store what is queued, merge the part into one
  // segment when asked, list its words (kPartWordsTable) when asked, and
  // close the file for use; Wait() for the end. Several parts thus finish
  // side by side.
  void Close(bool optimize, bool listWords);
  JobError Wait();

  const std::string& path() const { return path_; }

 private:
  void Run();

  std::string path_;
  sqlite3* db_ = nullptr;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::pair<int64_t, std::string>> queue_;
  size_t queuedBytes_ = 0;
  bool closing_ = false;
  bool abandon_ = false;
  bool optimize_ = false;
  bool listWords_ = true;
  int failed_ = 0;  // SQLite result of the first failure
  std::string failure_;
};

}  // namespace dtss

#endif  // ENGINE_SHARD_WRITER_H_
