// CINDEX: the handle through which a host builds, updates, deletes and
// searches indexes. Each handle owns its engine context (the loaded engine,
// the host's callbacks, the running job's state) and runs one job at a time
// on the caller's thread. Not thread-safe: use a handle on one thread only.
// Every text argument must be readable up to its terminator within 16 MiB;
// one that is not is refused as a missing one is (CINDEXERR_FAILED).
#ifndef IDXLIB_CINDEX_H_
#define IDXLIB_CINDEX_H_

#include "baseutil/clist.h"
#include "idxlib/cidxdef.h"
#include "idxlib/cindex_callbacks.h"
#include "idxlib/cindexerr.h"
#include "idxlib/export.h"
#include "win32/types.h"

// The engine context; its layout is internal to the library.
struct IDXENGINECONTEXT;

class IDXLIB_API CINDEX {
 public:
  // Builds the engine context (loads the engine, reads the index base
  // directory) and starts the engine. A missing or failing engine does not
  // fail construction: IsValid and IsEngineInitialized tell. The argument
  // has no effect.
  CINDEX(int init = 1);
  // Stops the engine when it runs, cleans the index base directory of the
  // engine's scratch and list files, and releases the engine.
  virtual ~CINDEX();

  // 1 when the handle has its own context (one that names this handle) and
  // a loaded engine with every required entry point, else 0. Every other operation fails (0) on a
  // handle that is not valid.
  int IsValid() const;
  // Stops a running engine, then starts it; 1 on success. A failure after
  // the engine was found reaches the message handler as the engine's own
  // messages do. The argument has no effect.
  int InitEngine(int init);
  int IsEngineInitialized() const;
  // 1 when the engine was running and is now stopped, else 0.
  int UninitEngine();

  // Definition level: keeps the registry entry and definition file in step
  // with the index. The definition is changed in place (time stamps, and
  // its folders replaced by their short forms).
  CINDEXERR CreateIndexFile(CIDXDEF& definition) const;
  // Both take the index lock file and answer CINDEXERR_INDEX_BUSY when it
  // cannot be had (another update, rebuild or search holds it).
  CINDEXERR UpdateIndexFile(CIDXDEF& definition) const;
  CINDEXERR RebuildIndexFile(CIDXDEF& definition) const;
  // Checks the index of the definition without changing it: its files,
  // full-text data, file table and word list, and the checksum of every
  // page. CINDEXERR_OK when it is sound; CINDEXERR_ENGINE_3 when it is
  // damaged or of another version, CINDEXERR_ENGINE_2 when there is none,
  // CINDEXERR_INDEX_BUSY while an update or rebuild holds its lock.
  // `report` (report_size bytes; null with 0: none) receives the problems
  // found, one a line, cut to fit and NUL-terminated; empty when none. The
  // definition's IndexDir becomes its short form.
  CINDEXERR CheckIndexFile(CIDXDEF& definition, char* report, unsigned int report_size) const;
  // Removes the index, its files and its folder (when empty) and its
  // registry entry: CINDEXERR_OK when the entry was deleted. Works without
  // a running engine. A name that is not a usable short name is refused.
  // CINDEXERR_INDEX_BUSY, with nothing changed, while an update, rebuild or
  // create of the index holds its lock (in any thread or process); searches
  // do not keep a delete off.
  CINDEXERR DeleteIndexFile(const char* short_name) const;

  // Raw level: one index job over the given name, folder and file-spec
  // sets, without definition, lock or clean-up. The sensitivity flags
  // take effect for a new index only.
  CINDEXERR CreateIndex(const char* name, const char* folder, const char* type_set,
                        const char* location_set, int scan_binary, int sensitivity_flag2,
                        int sensitivity_flag1) const;
  CINDEXERR AddFiles(const char* name, const char* folder, const char* type_set,
                     const char* location_set, int scan_binary) const;
  CINDEXERR UpdateFiles(const char* name, const char* folder, const char* type_set,
                        const char* location_set, int scan_binary) const;

  // Installs all four callbacks with their user data at once (a null
  // callback uninstalls its slot). 0, with nothing changed, when a callback
  // does not point to code.
  int SetCallbacks(CINDEX_IPROGRESS_CALLBACK index_progress, void* index_progress_data,
                   CINDEX_SPROGRESS_CALLBACK search_progress, void* search_progress_data,
                   CINDEX_SFILEFOUND_CALLBACK file_found, void* file_found_data,
                   CINDEX_IDLE_CALLBACK idle, void* idle_data);
  // The owner of the default progress dialog (null allowed); disabled while
  // the dialog is shown, enabled and brought to the top after every job.
  void SetDefaultCallbackInfo(HWND owner);

  // Searches the indexes named in index_names (file-spec text of short
  // names), optionally restricted to type_set and location_set (both must
  // be given). match_mode 1 appends "*" to the request, 2 puts one in
  // front, 3 does both. results receives the paths of the found files
  // (replacing its items); the totals go to found_count and second_count.
  // Outputs are written only on success. CINDEXERR_INDEX_BUSY: success, but
  // an index was skipped because it is being updated or rebuilt, or was
  // deleted and made anew while it was searched (one deleted meanwhile is
  // left out without a word; no file of either is handed back). Only files that exist are handed back
  // (results, file-found callback); the totals count those files and their
  // hits. Found files that are gone since their index's last update are
  // left out and counted (GetStaleFileCount).
  CINDEXERR TextSearch(const char* request, long match_mode, const char* index_names,
                       const char* type_set, const char* location_set, CLIST* results,
                       long* found_count, long* second_count) const;
  // The stale files of the last search: found by an index but gone since
  // its last update, so left out of the results and totals (an update of
  // that index is due). Counted when the search handed back files or
  // totals; 0 before any search, after a search that delivered nothing,
  // and on a handle that is not valid.
  long GetStaleFileCount() const;
  // Called from the file-found callback of TextSearch: the last
  // modification of the file being handed over, as the search's own
  // look-up of it read it (so that a host need not look the file up
  // again), in 100 ns steps since 1601-01-01 UTC (a FILETIME's count). 0
  // outside that callback, when the look-up could not read the time (or
  // read 1601-01-01 00:00 exactly), and on a handle that is not valid.
  int64_t GetFoundFileWriteTime() const;
  // Fills *totals with what the last index job run on this handle did (a
  // create, update, rebuild or raw job; all zero before any): 1, or 0 with
  // nothing written for a handle that is not valid or a null record. A job
  // that failed or was stopped leaves the counts it reached, completed 0.
  int GetJobTotals(_CINDEX_JOBTOTALS* totals) const;

  // Reads the file at `path` as the engine reads it for an index (its text
  // in UTF-8, whatever format and encoding the engine takes it from) and
  // finds the places where `request` (the search's language, no match
  // mode) matches in it, words compared as in an index of `sensitivity`
  // (a definition's Sensitivity: 2 case, 1 accents). Calls `callback` once
  // with the text and the places, on the caller's thread. CINDEXERR_OK when
  // it was called; CINDEXERR_ENGINE_7 for a request that does not parse,
  // CINDEXERR_ENGINE_6 when memory ran out; CINDEXERR_FAILED for a handle
  // that is not valid, an engine without this service, a missing argument,
  // or a file that cannot be read. Needs no index and no running engine.
  CINDEXERR GetFileMatches(const char* path, const char* request, long sensitivity,
                           CINDEX_FILEMATCH_CALLBACK callback, void* user_data) const;

  // The definitions whose type and location sets cover the given names and
  // folders: CINDEXERR_OK (one covers them outright), CINDEXERR_PARTIAL_MATCH
  // or CINDEXERR_NO_INDEX. index_names_out (out_size characters, 0: none)
  // receives the covering short names as file-spec text, cut to fit.
  CINDEXERR FindIndexByFileInfo(const char* file_spec, const char* folder_spec,
                                char* index_names_out, unsigned int out_size) const;

  IDXENGINECONTEXT* context;

 private:
  CINDEX(const CINDEX&) = delete;
  CINDEX& operator=(const CINDEX&) = delete;
};

#endif  // IDXLIB_CINDEX_H_
