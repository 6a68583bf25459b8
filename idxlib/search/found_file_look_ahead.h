// Looks up a search's found files on several threads ahead of the questions
// about them. The engine writes its listing whole before it reports the
// files one by one in the listing's order, and a search that finds tens of
// thousands of files would otherwise wait on one file-system look-up after
// another with every other core idle. Answers are taken in the listing's
// order; any other path is not answered here (its caller looks it up), so a
// listing that is stale, cut short or out of order costs time, never a
// wrong answer. Owned by one search; Take on one thread at a time.
#ifndef IDXLIB_SEARCH_FOUND_FILE_LOOK_AHEAD_H_
#define IDXLIB_SEARCH_FOUND_FILE_LOOK_AHEAD_H_

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/internal_api.h"
#include "win32/errors.h"
#include "win32/files.h"
#include "win32/types.h"

namespace idxlib {

// What one look-up of a path found: W32_GetPathKindAndTimeA's answer, the
// last error it left, and the time it gave.
struct PathLookUp {
  DWORD attributes = INVALID_FILE_ATTRIBUTES;
  DWORD error = ERROR_SUCCESS;
  FILETIME last_write = {0, 0};
};

// One look-up of `path` on the calling thread.
IDXLIB_INTERNAL_API PathLookUp LookUpPath(const char* path);

class IDXLIB_INTERNAL_API FoundFileLookAhead {
 public:
  // Starts up to `threads` threads looking up `paths` in order; a thread
  // that cannot start leaves its share to the others and to Take.
  FoundFileLookAhead(std::vector<std::string> paths, unsigned threads);
  // Stops the threads and waits for them.
  ~FoundFileLookAhead();
  FoundFileLookAhead(const FoundFileLookAhead&) = delete;
  FoundFileLookAhead& operator=(const FoundFileLookAhead&) = delete;

  // True with *answer when `path` is the listing's first path not yet
  // taken (a thread's answer when one is ready, else looked up here); false,
  // and nothing taken, for any other path.
  bool Take(const char* path, PathLookUp* answer);

 private:
  void LookUpAhead();
  // Claims entry `i` for the caller: true when no one had begun on it.
  bool Claim(size_t i);

  std::vector<std::string> paths_;
  std::vector<PathLookUp> answers_;
  // Per entry: free, being looked up, answered.
  std::unique_ptr<std::atomic<uint8_t>[]> states_;
  std::atomic<size_t> next_ahead_{0};
  std::atomic<bool> stop_{false};
  size_t next_taken_ = 0;
  std::vector<std::thread> threads_;
};

}  // namespace idxlib

#endif  // IDXLIB_SEARCH_FOUND_FILE_LOOK_AHEAD_H_
