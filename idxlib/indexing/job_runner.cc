#include "indexing/job_runner.h"

#include <cstring>

#include "baseutil/cstring.h"
#include "baseutil/util.h"
#include "core/engine_context.h"
#include "core/folder_helpers.h"
#include "core/library_entry.h"
#include "idxlib/cindex.h"
#include "indexing/file_selection.h"
#include "indexing/progress_dialog.h"
#include "indexing/status_handler.h"
#include "resources/string_ids.h"
#include "win32/probes.h"
#include "win32/window.h"

namespace idxlib {
namespace {

constexpr uint32_t kOptionSkipUnchanged = 1;
constexpr uint32_t kOptionMinTextRun = 3;

// False when the first drain of the queue met a quit message: the job is
// then not to start.
bool OpenProgressDialog(IDXENGINECONTEXT* context) {
  std::memset(&context->progress, 0, sizeof(context->progress));
  context->progressDialog =
      CreateDialogParamA(ModuleInstance(), MAKEINTRESOURCEA(kDialogProgress), context->ownerWindow,
                         ProgressDialogProc, reinterpret_cast<LPARAM>(&context->progress));
  if (context->progressDialog != nullptr && context->ownerWindow != nullptr) {
    EnableWindow(context->ownerWindow, FALSE);
  }
  return PumpMessages(context) != 0;
}

// Takes the dialog down and gives the owner window back; after every job,
// also when the owner was never disabled. The owner is enabled before the
// dialog goes, so that the system hands the dialog's activation to the
// owner: a disabled owner would pass it to some other window, perhaps of
// another program, which this process then could not take back from.
void CloseProgressDialog(IDXENGINECONTEXT* context) {
  if (context->ownerWindow != nullptr) EnableWindow(context->ownerWindow, TRUE);
  if (context->progressDialog != nullptr && IsWindow(context->progressDialog)) {
    DestroyWindow(context->progressDialog);
  }
  context->progressDialog = nullptr;
  if (context->ownerWindow != nullptr) BringWindowToTop(context->ownerWindow);
}

void AdjustEngineOptions(IDXENGINECONTEXT* context, int16_t* result) {
  idxengine::EngineOptionsRecord options;
  std::memset(&options, 0, sizeof(options));
  options.size = idxengine::kOptionsRecordSize;
  context->engine.getOptions(&options, result);
  if (*result != 0) return;
  options.skipUnchanged = kOptionSkipUnchanged;
  options.minTextRun = kOptionMinTextRun;
  context->engine.setOptions(&options, result);
}

}  // namespace

int RunIndexJob(IDXENGINECONTEXT* context, const char* name, const char* folder,
                const char* type_set, const char* location_set, int scan_binary, int create,
                int sensitivity_flag2, int sensitivity_flag1, int code_words) {
  if (!IsUsableContext(context) || context->initialized == 0 || name == nullptr ||
      folder == nullptr) {
    return 0;
  }
  if (create == 0 && (type_set == nullptr || location_set == nullptr)) return 0;
  int folder_ok = create != 0 ? CreateDirectoryPath(folder) : UTIL_DirExists(folder);
  if (folder_ok == 0) return 0;

  idxengine::IndexJobRecord job;
  std::memset(&job, 0, sizeof(job));
  job.size = idxengine::kIndexJobRecordSize;
  if (create != 0) {
    job.create = 1;
    job.optimize = 1;
    job.caseSensitive = static_cast<uint16_t>(sensitivity_flag2);
    job.accentSensitive = static_cast<uint16_t>(sensitivity_flag1);
    job.codeWords = code_words != 0 ? 1 : 0;
  }
  CopyTextField(job.indexName, sizeof(job.indexName), name);
  CSTRING short_folder(folder);
  short_folder.GetShortPathNameA();
  if (!CopyPathField(job.indexFolder, sizeof(job.indexFolder), short_folder)) return 0;
  job.askContinue = 1;
  job.reportProgress = 1;
  job.statusCallback = EngineStatusHandler;
  job.userData = context;
  job.skipBinary = scan_binary == 0 ? 1 : 0;

  if (!BuildFileFilter(&job.selection, nullptr, type_set)) return 0;
  if (!AttachLocationList(&job.selection, context->locationListPath, location_set)) {
    FreeFileFilter(&job.selection);
    return 0;
  }

  // A quit message met before the engine starts stops the job as one met
  // during it does; the engine's start message would clear a latch set now.
  const bool go_on = context->indexProgressCallback != nullptr || OpenProgressDialog(context);
  RefreshDefinitions(context);
  // One result word serves the option calls and the job.
  int16_t result = -1;
  AdjustEngineOptions(context, &result);

  context->jobResult = 1;
  std::memset(&context->jobTotals, 0, sizeof(context->jobTotals));
  context->cancelled = go_on ? 0 : 1;
  if (go_on) {
    RunningJob running(context);
    context->engine.doIndexJob(&job, &result);
  }
  CloseProgressDialog(context);

  int job_result = context->cancelled != 0 ? -1 : context->jobResult;
  context->cancelled = 0;
  FreeFileFilter(&job.selection);
  return job_result;
}

}  // namespace idxlib

int CINDEX::GetJobTotals(_CINDEX_JOBTOTALS* totals) const {
  if (!IsValid() || totals == nullptr || IsBadWritePtr(totals, sizeof(*totals))) return 0;
  *totals = context->jobTotals;
  return 1;
}
