#include "core/engine_context.h"

#include <cstring>

#include "core/engine_loader.h"
#include "core/folder_helpers.h"
#include "win32/files.h"
#include "win32/probes.h"

namespace idxlib {
namespace {

constexpr const char* kResultsListName = "results.lst";
constexpr const char* kListingListName = "listing.lst";
constexpr const char* kLocationListName = "location.lst";
constexpr const char* kEngineScratchFolder = "XTMP";
constexpr const char* kEngineLibraryFile = "ixlib.ilb";

}  // namespace

void BuildEngineContext(IDXENGINECONTEXT* context) {
  std::memset(&context->engine, 0, sizeof(context->engine));
  LoadEngine(&context->engine);
  context->signature = kEngineContextSignature;
  context->initialized = 0;
  context->indexProgressCallback = nullptr;
  context->searchProgressCallback = nullptr;
  context->fileFoundCallback = nullptr;
  context->idleCallback = nullptr;
  context->indexProgressUserData = nullptr;
  context->searchProgressUserData = nullptr;
  context->fileFoundUserData = nullptr;
  context->idleUserData = nullptr;
  context->ownerWindow = nullptr;
  context->progressDialog = nullptr;
  context->cancelled = 0;
  context->jobResult = 1;
  context->lookedUpDefinition = nullptr;
  context->lookedUpValid = 0;
  std::memset(&context->progress, 0, sizeof(context->progress));
  std::memset(&context->searchProgress, 0, sizeof(context->searchProgress));
  std::memset(&context->fileFound, 0, sizeof(context->fileFound));

  // Fixed once: a later change of the base directory does not move them.
  CSTRING base = context->indexRegistry.GetIndexBaseDir();
  base.GetShortPathNameA();
  context->locationListPath = base;
  context->listingListPath = base;
  context->resultsListPath = base;
  context->locationListPath.AppendSubdir(kLocationListName);
  context->listingListPath.AppendSubdir(kListingListName);
  context->resultsListPath.AppendSubdir(kResultsListName);
}

void TeardownEngineContext(IDXENGINECONTEXT* context) {
  if (!HasContextSignature(context)) return;
  CSTRING base = context->indexRegistry.GetIndexBaseDir();
  if (base.GetStrLen() != 0) {
    CSTRING scratch = base;
    scratch.AppendSubdir(kEngineScratchFolder);
    DeleteMatchingFiles(scratch, "*.*");
    RemoveDirectoryA(scratch);
    DeleteMatchingFiles(base, "*.lst");
    DeleteMatchingFiles(base, kEngineLibraryFile);
    DeleteMatchingFiles(base, "*.tmp");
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
  return HasContextSignature(context) && context->engine.loaded != 0;
}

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
