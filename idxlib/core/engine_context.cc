#include "core/engine_context.h"

#include <atomic>
#include <cstring>
#include <initializer_list>

#include "core/engine_loader.h"
#include "core/folder_helpers.h"
#include "definitions/own_objects.h"
#include "interfaces/scratch_names.h"
#include "win32/files.h"
#include "win32/probes.h"
#include "win32/process.h"

namespace idxlib {
namespace {

constexpr const char* kResultsListName = "results";
constexpr const char* kListingListName = "listing";
constexpr const char* kLocationListName = "location";
constexpr const char* kEngineScratchFolder = "XTMP";
constexpr const char* kEngineLibraryFile = "ixlib.ilb";

// The context whose engine job this thread runs, or null.
thread_local IDXENGINECONTEXT* running_job_context = nullptr;

// Numbers the engine contexts of this process, so that each names list
// files of its own.
std::atomic<unsigned int> context_count{0};

// `base` with the file "<name>-<process>-<context>.lst" appended.
CSTRING ListFilePath(const CSTRING& base, const char* name, unsigned int context_number) {
  CSTRING file;
  file.wsprintfA("%s-%u-%u.lst", name, static_cast<unsigned int>(GetCurrentProcessId()),
                 context_number);
  CSTRING path = base;
  path.AppendSubdir(file);
  return path;
}

// True for "<digits>" followed by `end` at `text`; advances past both.
bool SkipNumberThen(const char** text, char end) {
  const char* p = *text;
  if (*p < '0' || *p > '9') return false;
  while (*p >= '0' && *p <= '9') ++p;
  if (*p != end) return false;
  *text = p + 1;
  return true;
}

// True for the names of the list files of engine contexts,
// "<name>-<process>-<context>.lst" (ListFilePath), and for nothing else.
bool IsListFileName(const char* file) {
  for (const char* name : {kResultsListName, kListingListName, kLocationListName}) {
    size_t length = std::strlen(name);
    if (std::strncmp(file, name, length) != 0 || file[length] != '-') continue;
    const char* rest = file + length + 1;
    return SkipNumberThen(&rest, '-') && SkipNumberThen(&rest, '.') &&
           std::strcmp(rest, "lst") == 0;
  }
  return false;
}

void ReleaseListFiles(IDXENGINECONTEXT* context) {
  for (HANDLE& hold : context->listFileHolds) {
    if (hold != INVALID_HANDLE_VALUE) CloseHandle(hold);
    hold = INVALID_HANDLE_VALUE;
  }
}

}  // namespace

void BuildEngineContext(IDXENGINECONTEXT* context) {
  std::memset(&context->engine, 0, sizeof(context->engine));
  LoadEngine(&context->engine);
  context->signature = kEngineContextSignature;
  context->initialized = 0;
  StoreCallbacks(context, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  context->ownerWindow = nullptr;
  context->progressDialog = nullptr;
  context->cancelled = 0;
  context->jobResult = 1;
  context->lookedUpDefinition = nullptr;
  context->lookedUpValid = 0;
  std::memset(&context->progress, 0, sizeof(context->progress));
  std::memset(&context->searchProgress, 0, sizeof(context->searchProgress));
  std::memset(&context->fileFound, 0, sizeof(context->fileFound));
  std::memset(&context->jobTotals, 0, sizeof(context->jobTotals));

  for (HANDLE& hold : context->listFileHolds) hold = INVALID_HANDLE_VALUE;
  context->foundFileChecks = nullptr;
  context->firstReportCheck = nullptr;
  context->foundFileTimeKnown = 0;
  std::memset(&context->foundFileWriteTime, 0, sizeof(context->foundFileWriteTime));
  context->staleFileCount = 0;

  // Fixed once: a later change of the base directory does not move them.
  CSTRING base = idxlib::OwnIndexBaseDir(context->indexRegistry);
  base.GetShortPathNameA();
  unsigned int number = ++context_count;
  context->locationListPath = ListFilePath(base, kLocationListName, number);
  context->listingListPath = ListFilePath(base, kListingListName, number);
  context->resultsListPath = ListFilePath(base, kResultsListName, number);
}

void StoreCallbacks(IDXENGINECONTEXT* context, CINDEX_IPROGRESS_CALLBACK index_progress,
                    void* index_progress_data, CINDEX_SPROGRESS_CALLBACK search_progress,
                    void* search_progress_data, CINDEX_SFILEFOUND_CALLBACK file_found,
                    void* file_found_data, CINDEX_IDLE_CALLBACK idle, void* idle_data) {
  context->indexProgressCallback = index_progress;
  context->searchProgressCallback = search_progress;
  context->fileFoundCallback = file_found;
  context->idleCallback = idle;
  context->indexProgressUserData = index_progress_data;
  context->searchProgressUserData = search_progress_data;
  context->fileFoundUserData = file_found_data;
  context->idleUserData = idle_data;
}

void HoldListFiles(IDXENGINECONTEXT* context) {
  const CSTRING* paths[] = {&context->resultsListPath, &context->listingListPath,
                            &context->locationListPath};
  for (unsigned int which = 0; which < 3; ++which) {
    HANDLE& hold = context->listFileHolds[which];
    if (hold != INVALID_HANDLE_VALUE) continue;
    // Read access only, sharing read and write: the library and the engine
    // write and read the file freely, while a delete fails until the hold
    // goes (a handle without data access would guard nothing).
    hold = CreateFileA(*paths[which], GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  }
}

void TeardownEngineContext(IDXENGINECONTEXT* context) {
  if (!HasContextSignature(context)) return;
  // A handle deleted from inside one of its own callbacks ends its mark, so
  // the freed context never passes the check.
  if (running_job_context == context) running_job_context = nullptr;
  ReleaseListFiles(context);
  CSTRING base = idxlib::OwnIndexBaseDir(context->indexRegistry);
  if (base.GetStrLen() != 0) {
    // Only names of our own go: the base directory may be any folder of
    // the user's. The list files of other live contexts are held open and
    // stay; those of ended processes go.
    CSTRING scratch = base;
    scratch.AppendSubdir(kEngineScratchFolder);
    DeleteScratchFiles(scratch);
    RemoveDirectoryA(scratch);  // only when nothing else is left in it
    DeleteOwnFiles(base, "*.lst", IsListFileName);
    DeleteMatchingFiles(base, kEngineLibraryFile);
    DeleteScratchFiles(base);
  }
  UnloadEngine(&context->engine);
}

bool HasContextSignature(const IDXENGINECONTEXT* context) {
  if (IsBadWritePtr(const_cast<IDXENGINECONTEXT*>(context), sizeof(IDXENGINECONTEXT))) {
    return false;
  }
  return context->signature == kEngineContextSignature;
}

bool IsUsableContext(const IDXENGINECONTEXT* context) {
  if (context != nullptr && context == running_job_context) return true;
  return HasContextSignature(context) && context->engine.loaded != 0;
}

IDXENGINECONTEXT* RunningJobContextOf(const CINDEX* handle) {
  if (running_job_context == nullptr || handle == nullptr) return nullptr;
  return running_job_context->owner == handle ? running_job_context : nullptr;
}

RunningJob::RunningJob(IDXENGINECONTEXT* context) : previous_(running_job_context) {
  running_job_context = context;
}

RunningJob::~RunningJob() { running_job_context = previous_; }

bool CopyPathField(char* field, unsigned int width, const char* text) {
  if (width == 0) return false;
  field[0] = '\0';
  if (text == nullptr) return false;
  size_t length = std::strlen(text);
  if (length + 1 > width) return false;
  std::memcpy(field, text, length + 1);
  return true;
}

void CopyTextField(char* field, unsigned int width, const char* text) {
  if (width == 0) return;
  field[0] = '\0';
  if (text == nullptr) return;
  size_t length = std::strlen(text);
  if (length > width - 1) length = width - 1;
  std::memcpy(field, text, length);
  field[length] = '\0';
}

}  // namespace idxlib
