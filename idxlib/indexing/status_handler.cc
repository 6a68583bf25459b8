#include "indexing/status_handler.h"

#include "baseutil/cstring.h"
#include "baseutil/util.h"
#include "core/engine_context.h"
#include "core/library_entry.h"
#include "indexing/progress_dialog.h"
#include "resources/string_ids.h"
#include "search/first_report_check.h"
#include "search/found_file_checks.h"
#include "win32/probes.h"
#include "win32/resources.h"

namespace idxlib {
namespace {

using idxengine::EngineProgressRecord;
using idxengine::EngineStatusMessage;

constexpr int kFirstTypeCode = 201;
constexpr int kLastTypeCode = 223;
constexpr int kTypeCount = kLastTypeCode - kFirstTypeCode + 1;
constexpr int kTypeNameSize = 64;

// The file-type names of the string table, loaded once on first use and
// kept for the life of the library: the pointers handed to hosts must stay
// valid. Handles on different threads share them.
struct TypeNames {
  char known[kTypeCount][kTypeNameSize];
  char unknown[kTypeNameSize];
};

TypeNames LoadTypeNames() {
  TypeNames names = {};
  HINSTANCE instance = ModuleInstance();
  for (int i = 0; i < kTypeCount; ++i) {
    LoadStringA(instance, kIdsFileTypeFirst + i, names.known[i], kTypeNameSize);
  }
  LoadStringA(instance, kIdsFileTypeUnknown, names.unknown, kTypeNameSize);
  return names;
}

const TypeNames& LoadedTypeNames() {
  static const TypeNames names = LoadTypeNames();
  return names;
}

// Answer of a status message: what the handler returns, and whether it is
// also written into the message.
struct Answer {
  int32_t value;
  bool write;
};

constexpr Answer kGoOnQuietly = {idxengine::kAnswerGoOn, false};

Answer FromCall(int callback_result) {
  return {callback_result == 0 ? idxengine::kAnswerStop : idxengine::kAnswerGoOn, true};
}

bool IsIndexProgressCode(int32_t code) {
  return (code >= 3000 && code <= 3009) || code == 3012 || code == 3013;
}

Answer ContinueQuery(IDXENGINECONTEXT* context) {
  if (context->cancelled != 0) return {idxengine::kAnswerStop, true};
  if (context->idleCallback != nullptr) {
    return FromCall(context->idleCallback(context->idleUserData));
  }
  return FromCall(PumpMessages(context));
}

Answer SearchProgress(IDXENGINECONTEXT* context, const EngineStatusMessage* message) {
  if (context->searchProgressCallback == nullptr) return kGoOnQuietly;
  context->searchProgress.searchFlag = message->value == 0 ? 1 : 0;
  context->searchProgress.searchText = message->text;
  return FromCall(
      context->searchProgressCallback(&context->searchProgress, context->searchProgressUserData));
}

Answer FileFound(IDXENGINECONTEXT* context, const EngineStatusMessage* message) {
  if (context->fileFoundCallback == nullptr) return kGoOnQuietly;
  if (idxlib::FirstReportCheck* check = context->firstReportCheck) {
    context->firstReportCheck = nullptr;
    if (!check->AnswerHolds()) return {idxengine::kAnswerStop, true};
  }
  // The engine's text lives for the whole report: it is handed on as it
  // is, with no copy of its own.
  const char* text = message->text != nullptr ? message->text : "";
  // A drive letter and colon in front of a network path ("C:\\\\SERVER\\...")
  // goes away: the host gets the network path itself. Each byte is read
  // only when the bytes before it are not the end of the text.
  if (text[0] != '\0' && (text[1] == ':' || text[1] == '\\') && text[2] == '\\' &&
      text[3] == '\\') {
    text += 2;
  }
  context->fileFound.filePath = text;
  context->fileFound.fileValue = message->value;
  // Only files that exist reach the host; the search's checks count the
  // others as stale. The message carries the whole path, whatever it holds.
  idxlib::FoundFileTime time;
  bool exists = context->foundFileChecks != nullptr
                    ? context->foundFileChecks->Exists(text, message->value, &time)
                    : UTIL_FileExists(text) != 0;
  Answer answer = kGoOnQuietly;
  if (exists) {
    // The host may ask for the file's time during the call
    // (CINDEX::GetFoundFileWriteTime) instead of looking the file up again.
    context->foundFileTimeKnown = time.known ? 1 : 0;
    context->foundFileWriteTime = time.last_write;
    answer = FromCall(context->fileFoundCallback(&context->fileFound, context->fileFoundUserData));
    context->foundFileTimeKnown = 0;
  }
  // The text lives only for this call; the record keeps no dangling pointer.
  context->fileFound.filePath = nullptr;
  return answer;
}

// The definition named by a progress report, or null. One job names one
// index in report after report, so the last answer is kept until the list
// is refilled.
const CIDXDEF* FindDefinition(IDXENGINECONTEXT* context, const char* name) {
  if (context->lookedUpValid != 0 && context->lookedUpName.Compare(name) == 0) {
    return context->lookedUpDefinition;
  }
  CIDXDEF key;
  key.ShortIndexName = name;
  const auto* found = static_cast<const CIDXDEF*>(
      context->definitions.FindBinary(&key, CompareDefinitionItems, nullptr));
  context->lookedUpName = name;
  context->lookedUpDefinition = found;
  context->lookedUpValid = context->lookedUpName.Compare(name) == 0 ? 1 : 0;
  return found;
}

void DescribeIndex(IDXENGINECONTEXT* context) {
  _CINDEX_IPROGRESS_CBDATA& progress = context->progress;
  progress.indexDescription = nullptr;
  if (context->definitions.GetCount() == 0) return;
  if (progress.indexName == nullptr || progress.indexName[0] == '\0') return;
  const CIDXDEF* found = FindDefinition(context, progress.indexName);
  if (found != nullptr && found->IsValid()) {
    progress.indexDescription = static_cast<const char*>(found->IndexDescription);
  }
}

Answer IndexProgress(IDXENGINECONTEXT* context, const EngineStatusMessage* message) {
  const EngineProgressRecord* record = message->progress;
  if (IsBadReadPtr(record, sizeof(EngineProgressRecord))) return kGoOnQuietly;
  _CINDEX_IPROGRESS_CBDATA& progress = context->progress;
  progress.indexName = record->indexName;
  progress.stage = record->stage;
  progress.engineValue1 = static_cast<int32_t>(record->filesDone);
  progress.engineValue2 = static_cast<int32_t>(record->filesTotal);
  progress.engineValue3 = static_cast<int32_t>(record->filesFailed);
  progress.engineValue4 = static_cast<int32_t>(record->bytesDoneKiB);
  progress.percentDone = record->percentDone;
  progress.fileName = record->fileName;
  progress.fileLocation = record->fileFolder;
  progress.fileTypeName = GetFileTypeName(record->typeCode);
  progress.engineValue5 = static_cast<int32_t>(record->filesIndexed);
  progress.engineValue6 = static_cast<int32_t>(record->filesRemoved);
  progress.wordCount = record->wordCount;
  progress.filePercentDone = record->filePercentDone;
  progress.diskSpaceAvailable = record->diskSpaceAvailable;
  progress.elapsedSeconds = record->elapsedSeconds;
  _CINDEX_JOBTOTALS& totals = context->jobTotals;
  totals.filesSeen = record->filesTotal;
  totals.filesNew = record->filesNew;
  totals.filesChanged = record->filesChanged;
  totals.filesRemoved = record->filesRemoved;
  totals.filesUnreadable = record->filesFailed;
  if (record->stage == idxengine::kStageComplete) {
    totals.filesInIndex = record->filesInIndex;
    totals.completed = 1;
  }
  DescribeIndex(context);
  if (context->indexProgressCallback != nullptr) {
    return FromCall(context->indexProgressCallback(&progress, context->indexProgressUserData));
  }
  return FromCall(DefaultIndexProgress(&progress, context));
}

}  // namespace

int32_t EngineStatusHandler(void* user_data, EngineStatusMessage* message) {
  auto* context = static_cast<IDXENGINECONTEXT*>(user_data);
  if (message == nullptr || !IsUsableContext(context)) return idxengine::kAnswerGoOn;
  Answer answer = kGoOnQuietly;
  int32_t code = message->code;
  if (code == idxengine::kStatusJobStarted) {
    context->cancelled = 0;
  } else if (code == idxengine::kStatusContinueQuery) {
    answer = ContinueQuery(context);
  } else if (code == idxengine::kStatusSearchingIndex) {
    answer = SearchProgress(context, message);
  } else if (code == idxengine::kStatusFileFound) {
    answer = FileFound(context, message);
  } else if (IsIndexProgressCode(code)) {
    answer = IndexProgress(context, message);
  }
  if (answer.write) message->answer = answer.value;
  if (answer.value == idxengine::kAnswerStop) context->cancelled = 1;
  return answer.value;
}

const char* GetFileTypeName(int code) {
  const TypeNames& names = LoadedTypeNames();
  if (code >= kFirstTypeCode && code <= kLastTypeCode) {
    if (names.known[0][0] == '\0') return nullptr;
    return names.known[code - kFirstTypeCode];
  }
  return names.unknown[0] == '\0' ? nullptr : names.unknown;
}

int CompareDefinitionNames(const CIDXDEF* a, const CIDXDEF* b) {
  if (a == nullptr || b == nullptr || !a->IsValid() || !b->IsValid()) return -1;
  return a->ShortIndexName.Compare(b->ShortIndexName);
}

int CompareDefinitionItems(const void* a, const void* b) {
  return CompareDefinitionNames(static_cast<const CIDXDEF*>(a), static_cast<const CIDXDEF*>(b));
}

}  // namespace idxlib
