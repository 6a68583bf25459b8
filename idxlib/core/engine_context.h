// The engine context: everything an index handle keeps about its engine and
// the job in progress. Owned by one CINDEX; the engine receives it as the
// user data of every callback. Used by one thread at a time.
#ifndef IDXLIB_CORE_ENGINE_CONTEXT_H_
#define IDXLIB_CORE_ENGINE_CONTEXT_H_

#include <cstdint>

#include "baseutil/cstring.h"
#include "core/definitions_list.h"
#include "core/internal_api.h"
#include "idxlib/cidxreg.h"
#include "idxlib/cindex_callbacks.h"
#include "interfaces/engine_records.h"
#include "win32/types.h"

class CINDEX;

namespace idxlib {

class FirstReportCheck;
class FoundFileChecks;

// The letters "INDX" in memory order.
constexpr uint32_t kEngineContextSignature = 0x58444E49u;

// The loaded engine module and its entry points.
struct EngineEntryTable {
  // 1 when the module was loaded and the eight required entry points found.
  int32_t loaded;
  idxengine::DtssDoInitFn doInit;
  idxengine::DtssDoIndexJobFn doIndexJob;
  idxengine::DtssDoSearchJobFn doSearchJob;
  idxengine::DtssDoShutDownFn doShutDown;
  idxengine::DtssVersionFn version;
  idxengine::DtssDeleteIndexFn deleteIndex;
  idxengine::DtssGetOptionsFn getOptions;
  idxengine::DtssSetOptionsFn setOptions;
  idxengine::DtssDebugLogFn debugLog;  // looked up, never required or called
  // Looked up, not required: null in engines before 4.1.
  idxengine::DtssGetFileMatchesFn getFileMatches;
  HMODULE module;                      // null when loading failed
};

}  // namespace idxlib

struct IDXLIB_INTERNAL_API IDXENGINECONTEXT {
  uint32_t signature;
  int32_t initialized;
  idxlib::EngineEntryTable engine;
  CIDXREG indexRegistry;
  CSTRING resultsListPath;
  CSTRING listingListPath;
  CSTRING locationListPath;
  CINDEX_IPROGRESS_CALLBACK indexProgressCallback;
  CINDEX_SPROGRESS_CALLBACK searchProgressCallback;
  CINDEX_SFILEFOUND_CALLBACK fileFoundCallback;
  CINDEX_IDLE_CALLBACK idleCallback;
  void* indexProgressUserData;
  void* searchProgressUserData;
  void* fileFoundUserData;
  void* idleUserData;
  HWND ownerWindow;
  HWND progressDialog;
  _CINDEX_IPROGRESS_CBDATA progress;
  _CINDEX_SPROGRESS_CBDATA searchProgress;
  _CINDEX_SFILEFOUND_CBDATA fileFound;
  // What the running or last index job did, from its progress reports.
  _CINDEX_JOBTOTALS jobTotals;
  int32_t cancelled;
  CIDXDEFLIST definitions;
  int32_t jobResult;
  // The index name that progress reports last looked up in `definitions`,
  // and the definition found for it (null: none). Progress reports of one
  // job name one index again and again; this spares the search each time.
  // Valid only while `lookedUpValid` is set; refilling the list clears it.
  CSTRING lookedUpName;
  const CIDXDEF* lookedUpDefinition;
  int32_t lookedUpValid;
  // Handles held open on the three list files (results, listing, location)
  // from the engine start to the teardown, without delete sharing, so that
  // another process's teardown, which clears every "*.lst" of the base
  // directory, cannot delete this handle's files while it uses them.
  HANDLE listFileHolds[3];
  // The existence checks of the running search (null outside a search),
  // shared by the file-found reports and the listing reader.
  idxlib::FoundFileChecks* foundFileChecks;
  // The running search's check of a job's answer, asked at the job's first
  // found file and then cleared (null outside a search).
  idxlib::FirstReportCheck* firstReportCheck;
  // During a file-found callback: the found file's last modification, as
  // its existence check read it (foundFileTimeKnown 1), else 0.
  int32_t foundFileTimeKnown;
  FILETIME foundFileWriteTime;
  // The stale files of the last search that delivered its results: found
  // by the index but gone since its last update, so not handed back.
  long staleFileCount;
  // The handle that owns this context. A handle is taken for live only when
  // its context names it, so a copy of a handle's bytes, or a buffer that
  // points at another handle's context, is refused.
  const CINDEX* owner;
};

namespace idxlib {

// Builds a freshly constructed context: loads the engine, sets the
// signature, clears callbacks, windows and job state, and fixes the three
// list-file paths from the index base directory as it is now. The list
// files are named for this context alone ("listing-<process>-<n>.lst"),
// since every process and handle shares the base directory.
IDXLIB_INTERNAL_API void BuildEngineContext(IDXENGINECONTEXT* context);

// Stores the four host callbacks with their user data (null: none).
IDXLIB_INTERNAL_API void StoreCallbacks(IDXENGINECONTEXT* context,
                                        CINDEX_IPROGRESS_CALLBACK index_progress,
                                        void* index_progress_data,
                                        CINDEX_SPROGRESS_CALLBACK search_progress,
                                        void* search_progress_data,
                                        CINDEX_SFILEFOUND_CALLBACK file_found,
                                        void* file_found_data, CINDEX_IDLE_CALLBACK idle,
                                        void* idle_data);

// Opens the holds on the list files that are not held yet (creating the
// files empty); a hold that cannot be had leaves that file unguarded.
IDXLIB_INTERNAL_API void HoldListFiles(IDXENGINECONTEXT* context);

// Releases the holds, then cleans the index base directory (read afresh)
// of the engine's scratch folder "XTMP", every "*.lst" that no other live
// handle holds, "ixlib.ilb" and every "*.tmp", then releases the engine
// module. Does nothing to a context that is not
// writable memory carrying the signature. The caller destroys the members.
IDXLIB_INTERNAL_API void TeardownEngineContext(IDXENGINECONTEXT* context);

// True when context is writable memory of a context's size that carries the
// signature and whose engine is loaded. Never faults. The context of the job
// this thread is running (RunningJob) passes without a memory probe: the
// engine hands it back with every status message, and probing it each time
// would cost more than the rest of the handler.
IDXLIB_INTERNAL_API bool IsUsableContext(const IDXENGINECONTEXT* context);

// The context of the job this thread runs when `handle` owns it, else
// null. Compares addresses only: `handle` is never read, so any value may
// be asked about without a memory probe.
IDXLIB_INTERNAL_API IDXENGINECONTEXT* RunningJobContextOf(const CINDEX* handle);

// Marks `context` as the one whose engine job this thread runs, for the
// scope of the object (the previous mark comes back after it). REQUIRES: a
// usable context that outlives the scope, unless its teardown ends the mark.
class RunningJob {
 public:
  explicit RunningJob(IDXENGINECONTEXT* context);
  ~RunningJob();
  RunningJob(const RunningJob&) = delete;
  RunningJob& operator=(const RunningJob&) = delete;

 private:
  IDXENGINECONTEXT* previous_;
};

// True when context is writable memory of a context's size with the
// signature, whether or not an engine is loaded.
bool HasContextSignature(const IDXENGINECONTEXT* context);

// Copies `text` into a field of `width` bytes, NUL-terminated. False, with
// the field left as an empty text, when text is null or needs more than
// width - 1 characters: a cut path would name another folder. A field of
// width 0 is not touched.
IDXLIB_INTERNAL_API bool CopyPathField(char* field, unsigned int width, const char* text);
// Copies `text` cut to width - 1 characters and a NUL; a null text gives
// an empty field, and a field of width 0 is not touched.
IDXLIB_INTERNAL_API void CopyTextField(char* field, unsigned int width, const char* text);

}  // namespace idxlib

#endif  // IDXLIB_CORE_ENGINE_CONTEXT_H_
