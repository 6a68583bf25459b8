// CINDEX::CheckIndexFile: one check job of the engine over a definition's
// index, under the index's lock shared as a search holds it, its report
// read back from the context's own listing file.
#include <cstring>

#include "baseutil/cstring.h"
#include "baseutil/util.h"
#include "core/engine_context.h"
#include "idxlib/cindex.h"
#include "indexing/index_lock.h"
#include "indexing/status_handler.h"
#include "win32/files.h"
#include "win32/probes.h"

namespace idxlib {
namespace {

// Runs the engine's check job over `folder` (a short path); its report goes
// to the context's listing file. The job's CINDEXERR.
int RunCheckJob(IDXENGINECONTEXT* context, const char* name, const char* folder) {
  idxengine::IndexJobRecord job;
  std::memset(&job, 0, sizeof(job));
  job.size = idxengine::kIndexJobRecordSize;
  job.statusCallback = EngineStatusHandler;
  job.userData = context;
  job.checkOnly = 1;
  job.askContinue = 1;
  CopyTextField(job.indexName, sizeof(job.indexName), name);
  if (!CopyPathField(job.indexFolder, sizeof(job.indexFolder), folder) ||
      !CopyPathField(job.reportFile, sizeof(job.reportFile), context->listingListPath)) {
    return CINDEXERR_FAILED;
  }
  context->jobResult = CINDEXERR_OK;
  context->cancelled = 0;
  {
    RunningJob running(context);
    int16_t result = -1;
    context->engine.doIndexJob(&job, &result);
  }
  int job_result = context->cancelled != 0 ? CINDEXERR_CANCELLED : context->jobResult;
  context->cancelled = 0;
  return job_result;
}

// Copies the start of the report file into report (size bytes, NUL-ended).
void ReadReport(const char* path, char* report, unsigned int size) {
  report[0] = '\0';
  HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD used = 0;
  DWORD read = 0;
  while (used + 1 < size &&
         ReadFile(file, report + used, size - 1 - used, &read, nullptr) && read != 0) {
    used += read;
  }
  report[used] = '\0';
  CloseHandle(file);
}

}  // namespace
}  // namespace idxlib

CINDEXERR CINDEX::CheckIndexFile(CIDXDEF& definition, char* report,
                                 unsigned int report_size) const {
  bool wants_report = report != nullptr && report_size != 0;
  if (wants_report && IsBadWritePtr(report, report_size)) return CINDEXERR_FAILED;
  if (wants_report) report[0] = '\0';
  if (!IsValid() || !IsEngineInitialized() || !definition.IsValid() ||
      definition.IndexDir.GetStrLen() == 0) {
    return CINDEXERR_FAILED;
  }
  definition.IndexDir.GetShortPathNameA();
  CSTRING lock_path = idxlib::IndexLockPath(definition.IndexDir);
  HANDLE lock = idxlib::OpenSharedIndexLock(lock_path);
  // No lock file can be made in a missing folder: the engine then says
  // that there is no index.
  if (lock == INVALID_HANDLE_VALUE && UTIL_FileExists(lock_path)) return CINDEXERR_INDEX_BUSY;
  auto result = static_cast<CINDEXERR>(
      idxlib::RunCheckJob(context, definition.ShortIndexName, definition.IndexDir));
  if (wants_report) idxlib::ReadReport(context->listingListPath, report, report_size);
  if (lock != INVALID_HANDLE_VALUE) idxlib::ReleaseIndexLock(lock, lock_path);
  return result;
}
