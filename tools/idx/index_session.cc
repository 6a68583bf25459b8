/*
 * Joins the library's index handle to idx's terminal output and exit statuses. The constructor
 * hands the library four callbacks with this object as their context; while a job runs they feed
 * the progress display, the notices and the list of found files. Afterwards EndJob turns the job's
 * result into an exit status, and TakeFound hands over a search's files. Each callback answers 0
 * once idx is interrupted, which is how Ctrl-C reaches a running job.
 */
#include "index_session.h"

#include <utility>

#include "exit_status.h"
#include "idxlib/cidxreg.h"
#include "interrupt.h"
#include "messages.h"
#include "stale_results.h"

namespace idx {

// The library is given `this`, so the session must stay at its address while callbacks can come.
IndexSession::IndexSession() : index_(1) {
  // idx always installs its own progress callback, so the library never
  // opens its progress dialog; the bar draws only on a terminal.
  callbacks_installed_ =
      index_.IsValid() &&
      index_.SetCallbacks(OnIndexProgress, this, OnSearchProgress, this, OnFileFound, this,
                          OnIdle, this) != 0;
}

// The handle is tested first because an invalid one also leaves callbacks_installed_ false, and
// the wrong reason would be given.
int IndexSession::Check(bool need_engine) const {
  if (!index_.IsValid()) {
    return Fail(kExitEngine,
                "the text-retrieval engine (libdtsdll.so) could not be loaded, or lacks one of "
                "its entry points; reinstall idxlib, or point LD_LIBRARY_PATH at the folder "
                "that holds the engine");
  }
  if (!callbacks_installed_) {
    return Fail(kExitFailed, "the index handle refused idx's callbacks");
  }
  if (need_engine && !index_.IsEngineInitialized()) {
    CIDXREG registry;
    std::string base = static_cast<const char*>(registry.GetIndexBaseDir());
    return Fail(kExitEngine, "the text-retrieval engine did not start in the index base "
                             "directory '" + base + "'; check that it can be created and "
                             "written, or choose another with 'idx basedir DIR'");
  }
  return kExitOk;
}

int IndexSession::EndJob(Job job, CINDEXERR result, const std::string& name,
                         const std::string& folder) {
  progress_.Clear();
  notices_.Warn(name, folder);
  // The notices have said what the engine's "some files could not be
  // read" stands for.
  if (result == CINDEXERR_ENGINE_4 && !notices_.empty()) result = CINDEXERR_OK;
  int status = ReportJobResult(job, result, name);
  // Only a job that is otherwise fine gets this status; a failure keeps its own.
  if (status == kExitOk && notices_.unreachable()) status = kExitLocationsUnreachable;
  // Kept for later readers before the reset, which stops one job's notices from counting towards
  // the next.
  last_notices_ = notices_;
  notices_ = JobNotices();
  return status;
}

// Swapping empties found_, so that the next search starts with no files of this one.
std::vector<FoundFile> IndexSession::TakeFound() {
  std::vector<FoundFile> taken;
  taken.swap(found_);
  return taken;
}

int IndexSession::OnIndexProgress(_CINDEX_IPROGRESS_CBDATA* status, void* session) {
  auto* self = static_cast<IndexSession*>(session);
  // A status that the notices take is not drawn as progress.
  if (status != nullptr && !self->notices_.Take(*status)) self->progress_.ShowIndex(*status);
  return Interrupted() ? 0 : 1;
}

int IndexSession::OnSearchProgress(_CINDEX_SPROGRESS_CBDATA* status, void* session) {
  if (status != nullptr) static_cast<IndexSession*>(session)->progress_.ShowSearch(status->searchText);
  return Interrupted() ? 0 : 1;
}

int IndexSession::OnFileFound(_CINDEX_SFILEFOUND_CBDATA* file, void* session) {
  if (file != nullptr && file->filePath != nullptr) {
    auto* self = static_cast<IndexSession*>(session);
    FoundFile found{file->filePath, static_cast<long>(file->fileValue), std::string()};
    const int64_t last_write = self->index_.GetFoundFileWriteTime();
    if (last_write > 0) {
      found.modified_known = true;
      found.modified = SecondsFromFileTime(last_write);
    }
    self->found_.push_back(std::move(found));
  }
  return Interrupted() ? 0 : 1;
}

int IndexSession::OnIdle(void*) { return Interrupted() ? 0 : 1; }

}  // namespace idx
