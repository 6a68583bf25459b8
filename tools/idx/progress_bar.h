// The one-line progress display of a long job on the terminal: stage,
// percent, elapsed time and the current file, redrawn in place on stderr at
// most ten times a second. Silent when stderr is not a terminal, so scripts
// and pipes see nothing but results. Not thread-safe.
#ifndef IDX_PROGRESS_BAR_H_
#define IDX_PROGRESS_BAR_H_

#include <chrono>
#include <string>

#include "idxlib/cindex_callbacks.h"

namespace idx {

class ProgressBar {
 public:
  // Enabled exactly when stderr is a terminal.
  ProgressBar();
  ~ProgressBar();

  // Draws an index job's status.
  void ShowIndex(const _CINDEX_IPROGRESS_CBDATA& status);
  // Draws a search's status text (the index or folder being searched).
  void ShowSearch(const char* text);
  // Removes the line, so that what follows starts on a clean line.
  void Clear();

 private:
  void Draw(const std::string& line, bool force);

  bool enabled_;
  bool drawn_ = false;
  size_t drawn_width_ = 0;  // characters of the line on the terminal
  int last_stage_ = -1;
  std::chrono::steady_clock::time_point last_draw_;
};

// The name of an engine stage (0 to 8) as the display shows it.
const char* StageName(int stage);

}  // namespace idx

#endif  // IDX_PROGRESS_BAR_H_
