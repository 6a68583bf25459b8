// The exported entry points of the engine: the nine that every engine has
// and the file text of version 4.1. Each checks what it is
// given, never lets an exception out, and reports through its last argument.
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "debug_log.h"
#include "engine_state.h"
#include "export.h"
#include "file_system.h"
#include "file_text.h"
#include "index_check.h"
#include "index_job.h"
#include "index_store.h"
#include "match_places.h"
#include "request_parser.h"
#include "interfaces/engine_records.h"
#include "interfaces/scratch_names.h"
#include "messages.h"
#include "options.h"
#include "search_job.h"
#include "store_cache.h"

using idxengine::EngineInitRecord;
using idxengine::EngineOptionsRecord;
using idxengine::IndexJobRecord;
using idxengine::SearchJobRecord;

namespace {

constexpr int16_t kFailed = -1;

void Put(int16_t* result, int16_t value) {
  if (result != nullptr) *result = value;
}

// Runs a job body, turning memory exhaustion and any other exception into
// the job's error.
template <typename Body>
dtss::JobError Guarded(Body body) {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return dtss::JobError{6, "out of memory"};
  } catch (const std::exception& e) {
    return dtss::JobError{9, std::string("internal failure: ") + e.what()};
  } catch (...) {
    return dtss::JobError{9, "internal failure"};
  }
}

}  // namespace

DTSS_EXPORT void _dtssVersion(int16_t* major, int16_t* minor) {
  if (major != nullptr) *major = 4;
  if (minor != nullptr) *minor = 1;
}

DTSS_EXPORT void _dtssDoInit(const EngineInitRecord* record, int16_t* result) {
  if (record == nullptr || record->size != sizeof(EngineInitRecord)) {
    Put(result, kFailed);
    return;
  }
  try {
    dtss::EngineState::Get().Start(*record);
  } catch (...) {
    Put(result, kFailed);
    return;
  }
  dtss::DebugLog("started, base directory %.*s",
                 static_cast<int>(strnlen(record->indexBaseDir, 512)),
                 record->indexBaseDir);
  Put(result, 0);
}

DTSS_EXPORT void _dtssDoShutDown(int16_t* result) {
  dtss::EngineState::Get().ShutDown();
  if (!dtss::EngineState::Get().started()) dtss::StoreCache::Clear();
  dtss::DebugLog("shut down");
  Put(result, 0);
}

namespace {

// One index or search job: refused before the engine starts, announced
// with the job-started message, run under the engine's guard, and ended by
// the deciding message. `run` does the job's own work.
template <typename Record, typename Run>
void RunJob(Record* record, int16_t* result, const char* wrongSize, Run run) {
  dtss::EngineState& state = dtss::EngineState::Get();
  if (record == nullptr || !state.started()) {
    Put(result, kFailed);
    return;
  }
  dtss::Reporter reporter(record->statusCallback, record->userData,
                          state.TargetFor(record->userData));
  reporter.Send(idxengine::kStatusJobStarted, 0, nullptr, nullptr);
  dtss::JobError error;
  if (record->size != sizeof(Record)) {
    error = dtss::JobError{9, wrongSize};
  } else {
    dtss::EngineOptions options = state.options();
    error = Guarded([&] { return run(options, &reporter); });
  }
  reporter.Finish(error);
  Put(result, error.failed() ? kFailed : 0);
}

// The scratch names of earlier builds ("ixnew-<digits>-<digits>[-s<k>].tmp"
// and the journals beside them), still found in index folders that they
// left.
bool IsEarlierScratchName(const std::string& name) {
  if (name.compare(0, 6, "ixnew-") != 0) return false;
  size_t end = name.find(".tmp", 6);
  if (end == std::string::npos || end == 6) return false;
  for (size_t k = 6; k < end; ++k) {
    char c = name[k];
    if (!(c >= '0' && c <= '9') && c != '-' && c != 's') return false;
  }
  std::string rest = name.substr(end + 4);
  return rest.empty() || rest == "-journal" || rest == "-wal" || rest == "-shm";
}

}  // namespace

DTSS_EXPORT void _dtssDoIndexJob(const IndexJobRecord* record,
                                 int16_t* result) {
  RunJob(record, result, "index job record of the wrong size",
         [&](const dtss::EngineOptions& options, dtss::Reporter* reporter) {
           if (record->checkOnly != 0) return dtss::RunIndexCheck(*record, reporter);
           return dtss::RunIndexJob(*record, options, reporter);
         });
}

DTSS_EXPORT void _dtssDoSearchJob(SearchJobRecord* record, int16_t* result) {
  RunJob(record, result, "search job record of the wrong size",
         [&](const dtss::EngineOptions& options, dtss::Reporter* reporter) {
           return dtss::RunSearchJob(record, options, reporter);
         });
}

DTSS_EXPORT void _dtssDeleteIndex(const char* indexFolder, int16_t* result) {
  if (indexFolder == nullptr) {
    Put(result, kFailed);
    return;
  }
  try {
    std::string folder(indexFolder, strnlen(indexFolder, 4096));
    dtss::StoreCache::Forget(dtss::TrimSeparators(folder));
    std::string index = dtss::IndexPath(folder);
    bool ok = true;
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
      ok = dtss::RemoveFileIfPresent(index + suffix) && ok;
    }
    ok = dtss::RemoveFileIfPresent(dtss::JoinPath(folder, dtss::kPassedOverFileName)) && ok;
    ok = dtss::RemoveFileIfPresent(dtss::JoinPath(folder, dtss::kSummaryFileName)) && ok;
    // Scratch indexes of create jobs that never finished.
    std::vector<dtss::DirEntry> entries;
    if (dtss::ListFolder(folder, &entries)) {
      for (const dtss::DirEntry& e : entries) {
        int64_t tag = 0;
        if (idxscratch::IsScratchName(e.name.c_str()) || IsEarlierScratchName(e.name) ||
            dtss::IsShardName(e.name, &tag)) {
          ok = dtss::RemoveFileIfPresent(dtss::JoinPath(folder, e.name)) && ok;
        }
      }
    }
    dtss::DebugLog("index deleted in %s", folder.c_str());
    Put(result, ok ? 0 : kFailed);
  } catch (...) {
    Put(result, kFailed);
  }
}

DTSS_EXPORT void _dtssGetOptions(EngineOptionsRecord* record,
                                 int16_t* result) {
  if (record == nullptr || record->size != sizeof(EngineOptionsRecord)) {
    Put(result, kFailed);
    return;
  }
  dtss::FillOptionsRecord(dtss::EngineState::Get().options(), record);
  Put(result, 0);
}

DTSS_EXPORT void _dtssSetOptions(const EngineOptionsRecord* record,
                                 int16_t* result) {
  if (record == nullptr || record->size != sizeof(EngineOptionsRecord)) {
    Put(result, kFailed);
    return;
  }
  dtss::EngineState::Get().SetOptions(dtss::OptionsFromRecord(*record));
  Put(result, 0);
}

DTSS_EXPORT void _dtssDebugLog(const char* text, int16_t* result) {
  if (text != nullptr) {
    dtss::DebugLog("host: %.*s", static_cast<int>(strnlen(text, 4096)), text);
  }
  Put(result, 0);
}

namespace {

// The text of one file as an index job reads it (the engine's options:
// the most bytes read, the shortest text run of a binary file), with the
// places of the request in it.
int16_t GiveFileMatches(const idxengine::FileMatchRecord& record) {
  // A text cut at the bound would name another file or ask another request.
  constexpr size_t kMaxText = 4096;
  const size_t request_length = strnlen(record.request, kMaxText);
  const size_t path_length = strnlen(record.path, kMaxText);
  if (request_length == kMaxText || path_length == kMaxText) return 9;
  std::string why;
  std::unique_ptr<dtss::QueryNode> query =
      dtss::ParseRequest(std::string(record.request, request_length), &why);
  if (!query) return 7;
  dtss::EngineOptions options = dtss::EngineState::Get().options();
  std::string path(record.path, path_length);
  std::string bytes;
  bool truncated = false;
  if (!dtss::ReadFileHead(path, options.maxFileBytes, &bytes, &truncated)) return 9;
  dtss::ExtractOptions extract;
  extract.minTextRun = options.minTextRun;
  extract.maxBytes = options.maxFileBytes;
  std::string folder, name;
  dtss::SplitPath(path, &folder, &name);
  // The formats that index jobs read through the extractor worker are read
  // through one here too, started only for such a file.
  dtss::ExtractorWorker worker(dtss::DefaultWorkerLimits(options.maxFileBytes));
  dtss::Extracted text = dtss::ExtractFileText(bytes, name, extract, &worker, &why);
  bytes = std::string();
  if (!text.ok || text.text.size() > UINT32_MAX) return 9;
  dtss::FoldSettings fold;
  fold.caseSensitive = record.caseSensitive != 0;
  fold.accentSensitive = record.accentSensitive != 0;
  dtss::TextPlaces found = dtss::FindMatchPlaces(*query, text.text, fold);
  std::vector<idxengine::FileMatchPlace> places;
  places.reserve(found.size());
  for (const auto& place : found) {
    places.push_back({static_cast<uint32_t>(place.first), static_cast<uint32_t>(place.second)});
  }
  record.callback(record.userData, text.text.data(), static_cast<uint32_t>(text.text.size()),
                  places.data(), static_cast<uint32_t>(places.size()), text.typeCode);
  return 0;
}

}  // namespace

DTSS_EXPORT void _dtssGetFileMatches(const idxengine::FileMatchRecord* record,
                                     int16_t* result) {
  if (record == nullptr || record->size != sizeof(idxengine::FileMatchRecord) ||
      record->path == nullptr || record->request == nullptr || record->callback == nullptr) {
    Put(result, 9);
    return;
  }
  try {
    Put(result, GiveFileMatches(*record));
  } catch (const std::bad_alloc&) {
    Put(result, 6);
  } catch (...) {
    Put(result, 9);
  }
}
