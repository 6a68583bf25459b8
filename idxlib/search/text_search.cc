// Text search over named indexes: each index's lock file is held shared
// for the whole search, so an index being updated or rebuilt is left out
// and one being searched is not rebuilt meanwhile.
#include <algorithm>
#include <cstring>

#include "baseutil/cfilestr.h"
#include "baseutil/cstring.h"
#include "baseutil/util.h"
#include "core/definitions_list.h"
#include "core/engine_context.h"
#include "core/host_arguments.h"
#include "core/locked_block.h"
#include "definitions/definition_entry.h"
#include "definitions/own_objects.h"
#include "idxlib/cindex.h"
#include "indexing/file_selection.h"
#include "indexing/index_folder_removal.h"
#include "indexing/index_lock.h"
#include "indexing/status_handler.h"
#include "search/first_report_check.h"
#include "search/found_file_checks.h"
#include "search/listing_file.h"
#include "search/string_list.h"
#include "win32/errors.h"
#include "win32/files.h"
#include "win32/probes.h"
#include "win32/registry_reads.h"

namespace {

// The locks a search holds, released on every path out of it, each with
// the index it guards. A delete does not wait for searches: it takes the
// entry away and moves the folder aside, and a create of the same name may
// then make a new folder there. A lock whose path no longer names it tells
// that its index left its folder during the search; the delete could not
// empty the folder it set aside while the lock was held, so the search,
// letting go of it, sweeps that folder away. An index whose lock could not
// be made (a folder the user may only read) is searched without. A job's
// answer goes to the host only while every index is still in its folder:
// the engine searches the folders by their paths, and a folder that a
// create has made in the place of one moved aside is being written.
class SearchLocks : public idxlib::FirstReportCheck {
 public:
  SearchLocks() : handles_(sizeof(Held), 0, CLISTTYPE_DEFAULT) {}
  ~SearchLocks() {
    for (unsigned int i = 0; i < handles_.GetCount(); ++i) {
      auto* held = static_cast<Held*>(handles_.GetItem(i));
      if (held == nullptr || held->lock == INVALID_HANDLE_VALUE) continue;
      const CSTRING& path = *static_cast<CSTRING*>(paths_.GetItem(i));
      if (!LetGoIfMoved(i)) {
        CloseHandle(held->lock);
        DeleteFileA(path);
      }
    }
    handles_.DeleteAll();
    paths_.DeleteAll();
    folders_.DeleteAll();
    names_.DeleteAll();
  }

  bool Ready() { return handles_.Init(sizeof(Held), 0, CLISTTYPE_DEFAULT) != 0; }

  // The engine context through which folders set aside are swept.
  void SetContext(const IDXENGINECONTEXT* context) { context_ = context; }

  // Keeps the lock (INVALID_HANDLE_VALUE: none) of index `name` in
  // `folder`; false (the lock closed) when memory runs out.
  bool Keep(HANDLE lock, const CSTRING& path, const CSTRING& folder, const CSTRING& name) {
    const unsigned int count = handles_.GetCount();
    auto* held = static_cast<Held*>(handles_.New());
    auto* kept_path = held != nullptr ? static_cast<CSTRING*>(paths_.New()) : nullptr;
    auto* kept_folder = kept_path != nullptr ? static_cast<CSTRING*>(folders_.New()) : nullptr;
    auto* kept_name = kept_folder != nullptr ? static_cast<CSTRING*>(names_.New()) : nullptr;
    if (kept_name == nullptr) {
      for (CLIST* list : {&handles_, static_cast<CLIST*>(&paths_), static_cast<CLIST*>(&folders_),
                          static_cast<CLIST*>(&names_)}) {
        if (list->GetCount() > count) list->Delete(count);
      }
      ReleaseNow(lock, path);
      return false;
    }
    held->lock = lock;
    held->left_out = false;
    *kept_path = path;
    *kept_folder = folder;
    *kept_name = name;
    return true;
  }

  // The folders of the indexes still searched, in the order they were kept.
  void SearchedFolders(CSTRINGLIST* folders) const {
    for (unsigned int i = 0; i < handles_.GetCount(); ++i) {
      if (static_cast<const Held*>(handles_.GetItem(i))->left_out) continue;
      auto* folder = static_cast<CSTRING*>(folders->New());
      if (folder != nullptr) *folder = *static_cast<const CSTRING*>(folders_.GetItem(i));
    }
  }

  // Lets go of every index whose folder is no longer the one locked (its
  // lock left with it); its path is not touched, for it may be another
  // index's now. *busy is set for one whose name is registered again: a
  // create of it is at work or has just ended. True when any was let go.
  bool LetGoOfMoved(bool* busy) {
    bool moved = false;
    for (unsigned int i = 0; i < handles_.GetCount(); ++i) {
      if (!LetGoIfMoved(i)) continue;
      moved = true;
      const auto* name = static_cast<const CSTRING*>(names_.GetItem(i));
      if (idxlib::RegisteredIndexDir(*name).GetStrLen() != 0) *busy = true;
    }
    return moved;
  }

  // Before each job of the search.
  void StartJob() {
    reported_ = false;
    withheld_ = false;
  }

  // Asked at a job's first found file: an index that has left its folder is
  // let go, and the job's answer, which may hold what the engine read in
  // the folder made in its place, is withheld.
  bool AnswerHolds() override {
    withheld_ = LetGoOfMoved(&registered_again_);
    reported_ = !withheld_;
    return reported_;
  }

  // After a job: true when it is to run again without the indexes that
  // left their folders meanwhile (each round lets go of one at least): its
  // answer was withheld, or it gave the host none of its files (it failed,
  // found none, or the host takes the listing alone) and one has left. A
  // job that the host cancelled is not run again. *busy is set as
  // LetGoOfMoved sets it.
  bool SearchAgain(IDXENGINECONTEXT* context, bool* busy) {
    bool again = true;
    if (withheld_) {
      context->cancelled = 0;  // stopped by AnswerHolds, not by the host
    } else {
      again = !reported_ && context->cancelled == 0 && LetGoOfMoved(busy);
    }
    if (registered_again_) *busy = true;
    return again;
  }

 private:
  // Lets go of lock `i` when its folder is no longer the one locked, and
  // sweeps away the folder it left with; true then.
  bool LetGoIfMoved(unsigned int i) {
    auto* held = static_cast<Held*>(handles_.GetItem(i));
    if (held->lock == INVALID_HANDLE_VALUE ||
        W32_PathNamesOpenFileA(held->lock, *static_cast<CSTRING*>(paths_.GetItem(i)))) {
      return false;
    }
    CloseHandle(held->lock);
    held->lock = INVALID_HANDLE_VALUE;
    held->left_out = true;
    if (context_ != nullptr) {
      idxlib::SweepParentOf(context_, *static_cast<const CSTRING*>(folders_.GetItem(i)));
    }
    return true;
  }

  struct Held {
    HANDLE lock;
    bool left_out;
  };

  static void ReleaseNow(HANDLE lock, const CSTRING& path) {
    if (lock == INVALID_HANDLE_VALUE) return;
    CloseHandle(lock);
    DeleteFileA(path);
  }

  CLIST handles_;
  CSTRINGLIST paths_;
  CSTRINGLIST folders_;
  CSTRINGLIST names_;
  const IDXENGINECONTEXT* context_ = nullptr;
  bool reported_ = false;
  bool withheld_ = false;
  bool registered_again_ = false;
};

// The index folders as the engine takes them: each NUL-terminated, the list
// ended by an empty string, in a locked movable block.
const char* MakeFolderList(const CSTRINGLIST& folders) {
  SIZE_T bytes = 4;
  for (unsigned int i = 0; i < folders.GetCount(); ++i) {
    bytes += static_cast<const CSTRING*>(folders.GetItem(i))->GetByteCount() + 1;
  }
  char* list = idxlib::NewLockedBlock(bytes);
  if (list == nullptr) return nullptr;
  char* at = list;
  for (unsigned int i = 0; i < folders.GetCount(); ++i) {
    const auto* folder = static_cast<const CSTRING*>(folders.GetItem(i));
    unsigned int length = folder->GetByteCount();
    std::memcpy(at, static_cast<const char*>(*folder), length);
    at += length + 1;
  }
  return list;
}

// The folder of the index named `name`: taken from `known` (the
// definitions just read) where one carries exactly that name, else read
// from the registry. Empty when no definition of that name can be read,
// with *failed set when a registry or file call failed (the definition may
// be there).
CSTRING IndexFolderOf(const CIDXDEFLIST& known, const CSTRING& name, bool* failed) {
  for (unsigned int i = 0; i < known.GetCount(); ++i) {
    const auto* item = static_cast<const CIDXDEF*>(known.GetItem(i));
    if (item != nullptr && std::strcmp(item->ShortIndexName, name) == 0) return item->IndexDir;
  }
  // The read refuses a hostile name before it reaches the registry.
  CIDXDEF definition;
  if (!idxlib::ReadOwnDefinition(&definition, static_cast<const char*>(name))) {
    if (GetLastError() != ERROR_FILE_NOT_FOUND) *failed = true;
    return CSTRING();
  }
  return definition.IndexDir;
}

// Locks the named indexes, each with its folder. *busy is set when an
// index was left out because its lock is held, *failed when one was left
// out because its definition failed to read.
void LockNamedIndexes(const CIDXDEFLIST& known, const char* index_names, SearchLocks* locks,
                      bool* busy, bool* failed) {
  CFILESTR names;
  names.AppendFileSpec(index_names, 0);
  CSTRING name;
  DWORD flags = 0;
  unsigned int cursor = 0;
  while (names.EnumFileSpecs(&cursor, &name, &flags)) {
    CSTRING index_dir = IndexFolderOf(known, name, failed);
    // Without a folder the lock would land in the current folder.
    if (index_dir.GetStrLen() == 0) continue;
    index_dir.GetShortPathNameA();
    CSTRING lock_path = idxlib::IndexLockPath(index_dir);
    HANDLE lock = idxlib::OpenSharedIndexLock(lock_path);
    if (lock == INVALID_HANDLE_VALUE) {
      // Held for sole use: an update, rebuild or create is at work on it.
      if (GetLastError() == ERROR_SHARING_VIOLATION || UTIL_FileExists(lock_path)) {
        *busy = true;
        continue;
      }
      locks->Keep(lock, lock_path, index_dir, name);
    } else if (idxlib::RegisteredIndexDir(name).GetStrLen() == 0) {
      // Deleted since the definitions were read: its folder may already be
      // another create's, which must not meet this lock. Let go at once.
      // An entry that failed to read may still be there: the search fails.
      if (GetLastError() != ERROR_FILE_NOT_FOUND) *failed = true;
      idxlib::ReleaseIndexLock(lock, lock_path);
      continue;
    } else {
      locks->Keep(lock, lock_path, index_dir, name);
    }
  }
}

// The request as the engine searches it: match_mode 1 appends "*", 2 puts
// one in front, 3 does both.
CSTRING SearchText(const char* request, long match_mode) {
  CSTRING text;
  if (match_mode == 2 || match_mode == 3) text.Append('*');
  text.Append(request);
  if (match_mode == 1 || match_mode == 3) text.Append('*');
  return text;
}

// The restriction by types and locations. True when the filter was built,
// so that its lists are to be freed after the job; a part that fails stays
// empty and the search runs all the same.
bool AttachRestriction(IDXENGINECONTEXT* context, idxengine::SearchJobRecord* job,
                       const char* type_set, const char* location_set) {
  job->restrictResults = 1;
  if (!idxlib::BuildFileFilter(&job->selection, job->filterExpression, type_set)) return false;
  idxlib::AttachLocationList(&job->selection, context->locationListPath, location_set);
  return true;
}

// Runs the engine's search job over the folders that `locks` still search
// (none given: the job's own restriction by locations) and gives the job's
// result. No file is reported before the engine has searched every index,
// so a job that failed reported none.
int RunSearchJob(IDXENGINECONTEXT* context, idxengine::SearchJobRecord* job, SearchLocks* locks,
                 idxlib::FoundFileChecks* checks) {
  const char* folder_list = nullptr;
  job->indexFolderList = nullptr;
  job->useIndexList = 0;
  if (locks != nullptr) {
    locks->StartJob();
    CSTRINGLIST folders;
    locks->SearchedFolders(&folders);
    folder_list = MakeFolderList(folders);
    if (folder_list != nullptr) {
      job->indexFolderList = folder_list;
      job->useIndexList = 1;
    }
  }
  context->jobResult = 1;
  context->cancelled = 0;
  int16_t engine_result = -1;
  {
    idxlib::RunningJob running(context);
    context->foundFileChecks = checks;
    context->firstReportCheck = locks;
    context->engine.doSearchJob(job, &engine_result);
    context->foundFileChecks = nullptr;
    context->firstReportCheck = nullptr;
  }
  idxlib::FreeLockedBlock(folder_list);
  return context->jobResult;
}

bool Writable(const long* total) {
  return total != nullptr && !IsBadWritePtr(const_cast<long*>(total), sizeof(*total));
}

// Hands the found files and the totals to the caller's outputs that are
// given and usable (a total whose pointer does not lead to writable memory
// is not given). Files gone since the index's last update are left out of
// both and counted stale; the listing is read, and each of its files looked
// up, only when the list or a total is wanted and the file-found reports
// did not already check every file. False, with nothing handed over, when
// the listing is wanted and cannot be read whole.
bool DeliverResults(IDXENGINECONTEXT* context, const idxengine::SearchJobRecord& job,
                    CLIST* results, long* found_count, long* second_count,
                    idxlib::FoundFileChecks* checks) {
  bool wants_list = idxlib::IsLiveList(results);
  bool wants_totals = Writable(found_count) || Writable(second_count);
  if (wants_list) {
    CSTRINGLIST found;
    if (!idxlib::ReadListingFile(context->listingListPath, &found, checks)) return false;
    *results = found;
  } else if (wants_totals && context->fileFoundCallback == nullptr) {
    if (!idxlib::ReadListingFile(context->listingListPath, nullptr, checks)) return false;
  }
  context->staleFileCount = checks->stale_files();
  if (Writable(found_count)) {
    *found_count = std::max<long>(0, job.foundCount - checks->stale_files());
  }
  if (Writable(second_count)) {
    *second_count = static_cast<long>(std::max<int64_t>(0, job.totalHits - checks->stale_hits()));
  }
  return true;
}

}  // namespace

CINDEXERR CINDEX::TextSearch(const char* request, long match_mode, const char* index_names,
                             const char* type_set, const char* location_set, CLIST* results,
                             long* found_count, long* second_count) const {
  bool names_given = index_names != nullptr;
  bool restricted = type_set != nullptr && location_set != nullptr;
  SearchLocks locks;
  bool busy = false;
  // A named index whose definition failed to read is not searched in
  // silence: the search fails.
  bool unread = false;
  // The handle is probed once: its context is then read without a second probe.
  if (!IsValid() || context->initialized != 1 || request == nullptr ||
      !(names_given || restricted) || !locks.Ready() || !idxlib::IsHostText(request) ||
      !idxlib::IsHostTextOrNull(index_names) || !idxlib::IsHostTextOrNull(type_set) ||
      !idxlib::IsHostTextOrNull(location_set)) {
    return CINDEXERR_FAILED;
  }
  context->staleFileCount = 0;
  locks.SetContext(context);

  idxengine::SearchJobRecord job;
  std::memset(&job, 0, sizeof(job));
  job.size = idxengine::kSearchJobRecordSize;
  job.statusCallback = idxlib::EngineStatusHandler;
  job.userData = context;
  job.writeListing = 1;
  if (!idxlib::CopyPathField(job.resultsFile, sizeof(job.resultsFile), context->resultsListPath) ||
      !idxlib::CopyPathField(job.listingFile, sizeof(job.listingFile), context->listingListPath)) {
    return CINDEXERR_FAILED;
  }
  // A cut request or a restriction that cannot be built would search for
  // something else than the host asked: refused, as a path that does not fit.
  if (!idxlib::CopyPathField(job.request, sizeof(job.request), SearchText(request, match_mode))) {
    return CINDEXERR_FAILED;
  }
  bool filter_built = restricted && AttachRestriction(context, &job, type_set, location_set);
  if (restricted && !filter_built) return CINDEXERR_FAILED;

  // One read of the definitions serves the whole search: the folders of the
  // named indexes and the names that status reports give.
  {
    win32::RegistryReadBurst reads;
    idxlib::RefreshDefinitions(context);
    if (names_given) LockNamedIndexes(context->definitions, index_names, &locks, &busy, &unread);
  }

  // With both the reports and the listing in use, each file's answer is
  // kept for the second question.
  idxlib::FoundFileChecks checks(context->fileFoundCallback != nullptr && results != nullptr &&
                                 results->IsValid());
  int result = RunSearchJob(context, &job, names_given ? &locks : nullptr, &checks);
  // An index deleted, or deleted and made anew, while it was searched is
  // left out and the others searched again: its files moved or half made
  // are no answer of its own, and a failure they caused is none of the
  // search's fault.
  while (names_given && locks.SearchAgain(context, &busy)) {
    result = RunSearchJob(context, &job, &locks, &checks);
  }
  if (filter_built) idxlib::FreeFileFilter(&job.selection);

  if (context->cancelled != 0) result = CINDEXERR_CANCELLED;
  if (result >= 1 && unread) result = CINDEXERR_FAILED;
  if (result >= 1 && !DeliverResults(context, job, results, found_count, second_count, &checks)) {
    result = CINDEXERR_FAILED;
  }
  if (result == CINDEXERR_OK && busy) result = CINDEXERR_INDEX_BUSY;
  return static_cast<CINDEXERR>(result);
}

long CINDEX::GetStaleFileCount() const {
  return IsValid() ? context->staleFileCount : 0;
}

int64_t CINDEX::GetFoundFileWriteTime() const {
  // Asked during a file-found callback, the handle owns the job this thread
  // runs: known without probing the handle, which a search's every file
  // would otherwise pay for.
  const IDXENGINECONTEXT* running = idxlib::RunningJobContextOf(this);
  if (running == nullptr || running->foundFileTimeKnown == 0) return 0;
  const FILETIME& time = running->foundFileWriteTime;
  return static_cast<int64_t>((static_cast<uint64_t>(time.dwHighDateTime) << 32) |
                              time.dwLowDateTime);
}
