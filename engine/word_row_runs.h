// The files of each word that a create gathers batch after batch, kept in a
// scratch database of their own as each batch comes and handed on once at
// the end as the word's rows (word_files.h), all batches merged in word
// order. A create thus writes each row into the index once, in key order,
// instead of inserting each batch among the rows of all batches before it,
// which rereads and rewrites the pages of a table growing with the corpus
// batch after batch; and a word gets the rows it would get from one batch,
// however many batches it was gathered in. Not shared between threads.
#ifndef ENGINE_WORD_ROW_RUNS_H_
#define ENGINE_WORD_ROW_RUNS_H_

#include <sqlite3.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dtss {

class WordRowRuns {
 public:
  // The scratch database is the file `path`, made by the first Add();
  // the file and its journals are removed when the runs are dropped. The
  // rows go there in chunks of about `chunkBytes`.
  explicit WordRowRuns(std::string path, size_t chunkBytes = size_t{64} << 10);
  ~WordRowRuns();
  WordRowRuns(const WordRowRuns&) = delete;
  WordRowRuns& operator=(const WordRowRuns&) = delete;

  // Appends a word's files to the batch being written: `list` (any length)
  // in the form of a row's list, beginning with file `first`. Within a
  // batch words come in ascending order, each once, and a word's ids rise
  // from batch to batch. An SQLite result code.
  int Add(std::string_view word, int64_t first, const std::string& list);
  // Ends the batch being written; the next Add() begins another. An
  // SQLite result code.
  int EndBatch();
  // True when no row was added.
  bool empty() const { return batches_.empty() && !open_; }

  // Receives one row; an SQLite result code, anything but SQLITE_OK ends
  // the merge with that code.
  using Sink = std::function<int(const std::string& word, int64_t first, const std::string& list)>;
  // Hands each word's files, from all batches, to `sink` as the rows that
  // SplitFileHits makes of them, in ascending (word, first) order, then
  // drops the runs. The sink's failure, the code of a read that failed, or
  // SQLITE_CORRUPT for a list that does not decode or ids that do not rise.
  int Merge(const Sink& sink);

 private:
  int Open();
  int WriteChunk();
  void Drop();

  std::string path_;
  size_t chunkBytes_;
  std::string chunk_;  // the records not yet written
  sqlite3* db_ = nullptr;
  sqlite3_stmt* insert_ = nullptr;
  bool open_ = false;            // a batch is being written
  int64_t batchStart_ = 0;       // its first chunk
  int64_t next_ = 1;             // the number of the next chunk
  // Each batch ended: its chunks [first, last] by number.
  std::vector<std::pair<int64_t, int64_t>> batches_;
};

}  // namespace dtss

#endif  // ENGINE_WORD_ROW_RUNS_H_
