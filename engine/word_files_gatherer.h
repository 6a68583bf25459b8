// Gathers, on a thread of its own, the files of each word for the files an
// index job stores, so that the thread writing the index only hands each
// file's counted words over; the writer takes what is gathered when it
// writes the rows. The thread starts with the first file handed over.
#ifndef ENGINE_WORD_FILES_GATHERER_H_
#define ENGINE_WORD_FILES_GATHERER_H_

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>

#include "word_files.h"

namespace dtss {

class WordFilesGatherer {
 public:
  // Per word, its gathered files in id order as one list (word_files.h)
  // from file `first` to file `last`.
  struct Files {
    int64_t first = 0;
    int64_t last = 0;
    std::string list;
  };
  using Gathered = std::unordered_map<std::string, Files>;

  WordFilesGatherer() = default;
  ~WordFilesGatherer();  // stops the thread; what is gathered is dropped
  WordFilesGatherer(const WordFilesGatherer&) = delete;
  WordFilesGatherer& operator=(const WordFilesGatherer&) = delete;

  // Hands over file `id` (above every id handed over before) with its
  // words, waiting while many files wait.
  void Add(int64_t id, WordCounts counts);
  // True once what is gathered takes about `bytes` of memory.
  bool HoldsAtLeast(size_t bytes);
  // Waits until every file handed over is gathered, and hands what is
  // gathered over (the gatherer is then empty).
  Gathered Take();

 private:
  void Run();
  void Gather(int64_t id, WordCounts* counts);  // takes the words' strings

  std::mutex mutex_;
  std::condition_variable work_;  // files wait, or the thread is to stop
  std::condition_variable room_;  // room for files, or the thread went idle
  std::deque<std::pair<int64_t, WordCounts>> waiting_;
  bool busy_ = false;  // the thread gathers files it took
  bool stopping_ = false;
  Gathered gathered_;
  size_t bytes_ = 0;
  std::thread thread_;
};

}  // namespace dtss

#endif  // ENGINE_WORD_FILES_GATHERER_H_
