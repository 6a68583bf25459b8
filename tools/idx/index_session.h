// One CINDEX for one command of idx, with idx's callbacks installed: the
// progress bar on a terminal, the collection of found files with their hit
// counts, and the interrupt check that lets Ctrl-C stop a job cleanly.
// Owns its handle; one job at a time, on the calling thread.
#ifndef IDX_INDEX_SESSION_H_
#define IDX_INDEX_SESSION_H_

#include <cstdint>
#include <string>
#include <vector>

#include "idxlib/cindex.h"
#include "job_notices.h"
#include "messages.h"
#include "progress_bar.h"

namespace idx {

struct FoundFile {
  std::string path;
  long hits;
  std::string index;  // the index whose hits these are; empty without one
  // The file's last modification in seconds since 1970, as the search's
  // look-up of it read it (modified_known), so that no second look-up is
  // needed to tell whether it changed since its index's last update.
  bool modified_known = false;
  int64_t modified = 0;
};

class IndexSession {
 public:
  // Loads and starts the engine (through CINDEX) and installs the callbacks
  // when the handle is usable.
  IndexSession();
  IndexSession(const IndexSession&) = delete;
  IndexSession& operator=(const IndexSession&) = delete;

  // 0 when the handle can run jobs (with `need_engine`: the engine also
  // started), else the exit status of a failure already reported.
  int Check(bool need_engine) const;

  const CINDEX& index() const { return index_; }
  // Ends a job run on index(): removes the progress line, warns of the
  // paths the job passed over (listed by the engine in `folder`, the
  // index's folder, when given), then reports `result` of `job` on index
  // `name` as ReportJobResult does. Returns the exit status; a job done
  // with locations that could not be reached gives
  // kExitLocationsUnreachable.
  int EndJob(Job job, CINDEXERR result, const std::string& name,
             const std::string& folder = std::string());
  // The notices of the job that EndJob last ended.
  const JobNotices& last_notices() const { return last_notices_; }
  // The files the searches on this session reported, in the engine's order
  // (most hits first).
  const std::vector<FoundFile>& found() const { return found_; }
  // The files reported since the last call, taken out of the session.
  std::vector<FoundFile> TakeFound();
  // Removes the progress line, so that a message can be written.
  void ClearProgress() { progress_.Clear(); }

 private:
  static int OnIndexProgress(_CINDEX_IPROGRESS_CBDATA* status, void* session);
  static int OnSearchProgress(_CINDEX_SPROGRESS_CBDATA* status, void* session);
  static int OnFileFound(_CINDEX_SFILEFOUND_CBDATA* file, void* session);
  static int OnIdle(void* session);

  CINDEX index_;
  ProgressBar progress_;
  JobNotices notices_;
  JobNotices last_notices_;
  std::vector<FoundFile> found_;
  bool callbacks_installed_ = false;
};

}  // namespace idx

#endif  // IDX_INDEX_SESSION_H_
