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
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "word_counter.h"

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
  // What is gathered: each word once, its bytes in `bytes`.
  struct Gathered {
    struct Word {
      size_t at = 0;  // the word's first byte in `bytes`
      size_t size = 0;
      uint64_t hash = 0;  // HashWord
      Files files;
    };
    std::string bytes;
    std::vector<Word> words;  // in the order first gathered

    std::string_view Text(const Word& word) const {
      return std::string_view(bytes.data() + word.at, word.size);
    }
  };

  WordFilesGatherer() = default;
  ~WordFilesGatherer();  // stops the thread; what is gathered is dropped
  WordFilesGatherer(const WordFilesGatherer&) = delete;
  WordFilesGatherer& operator=(const WordFilesGatherer&) = delete;

  // Hands over file `id` (above every id handed over before) with its
  // words, waiting while many files wait.
  void Add(int64_t id, CountedWords counts);
  // True once what is gathered takes about `bytes` of memory.
  bool HoldsAtLeast(size_t bytes);
  // Waits until every file handed over is gathered; what is gathered may
  // then be read through the result until Clear (no Add meanwhile).
  const Gathered& Wait();
  // The indexes of Wait()'s words in ascending byte order of the words,
  // valid as Wait's result is.
  const std::vector<uint32_t>& WordOrder();
  // Empties the gatherer. It keeps its room for the next files: the same
  // words mostly come again, and memory given back and taken anew in large
  // pieces is not reused well.
  void Clear();
  // Empties the gatherer and gives its room back: for the end of a job's
  // files, so that what follows does not find the memory taken.
  void Release();

 private:
  void Run();
  void Gather(int64_t id, const CountedWords& counts);
  // Room in the table for `words` words at most half full, the gathered
  // words entered again.
  void MakeRoom(size_t words);

  std::mutex mutex_;
  std::condition_variable work_;  // files wait, or the thread is to stop
  std::condition_variable room_;  // room for files, or the thread went idle
  std::deque<std::pair<int64_t, CountedWords>> waiting_;
  bool busy_ = false;  // the thread gathers files it took
  bool stopping_ = false;
  Gathered gathered_;
  // Per slot 0 (free) or the index of a word of gathered_ plus 1; a power
  // of two in size.
  std::vector<uint32_t> slots_;
  // WordOrder's result, and its words' first bytes beside their indexes.
  std::vector<uint32_t> order_;
  std::vector<std::pair<uint64_t, uint32_t>> keys_;
  size_t bytes_ = 0;
  std::thread thread_;
};

}  // namespace dtss

#endif  // ENGINE_WORD_FILES_GATHERER_H_
