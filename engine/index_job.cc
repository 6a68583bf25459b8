#include "index_job.h"

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

#include "background_sink.h"
#include "change_finder.h"
#include "debug_log.h"
#include "dos_pattern.h"
#include "file_system.h"
#include "file_preparer.h"
#include "file_walker.h"
#include "part_balancer.h"
#include "shard_writer.h"
#include "store_cache.h"
#include "index_store.h"
#include "interfaces/scratch_names.h"
#include "text_extraction.h"

namespace dtss {
namespace {

using idxengine::EngineProgressRecord;
using idxengine::IndexJobRecord;

std::string FieldText(const char* field, size_t width) {
  return std::string(field, strnlen(field, width));
}

// The progress record and the texts it points to, kept for the job.
class Progress {
 public:
  Progress(const IndexJobRecord& record, Reporter* reporter)
      : reporter_(reporter),
        enabled_(record.reportProgress != 0),
        askContinue_(record.askContinue != 0),
        start_(std::chrono::steady_clock::now()) {
    name_ = FieldText(record.indexName, sizeof(record.indexName));
    folder_ = FieldText(record.indexFolder, sizeof(record.indexFolder));
    std::memset(&record_, 0, sizeof(record_));
    record_.size = sizeof(record_);
    record_.indexName = name_.c_str();
    record_.fileName = "";
    record_.fileFolder = "";
  }

  EngineProgressRecord& record() { return record_; }

  void SetFile(const std::string& path) {
    SplitPath(path, &fileFolder_, &fileName_);
    record_.fileName = fileName_.c_str();
    record_.fileFolder = fileFolder_.c_str();
  }
  void ClearFile() {
    record_.fileName = "";
    record_.fileFolder = "";
    record_.typeCode = 0;
    record_.wordCount = 0;
    record_.filePercentDone = 0;
  }

  // Sends a progress message of the stage; false when the host said stop.
  bool Report(int32_t stage) {
    if (!enabled_) return !reporter_->stopped();
    record_.stage = stage;
    auto elapsed = std::chrono::steady_clock::now() - start_;
    record_.elapsedSeconds = static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::seconds>(elapsed).count());
    record_.diskSpaceAvailable = DiskSpace(elapsed);
    reporter_->Send(idxengine::kStatusIndexProgress + stage, 0, nullptr,
                    &record_);
    return !reporter_->stopped();
  }

  // Sends a notice (kNotice...) naming `path`, a folder or a file; the
  // record's file and stage are as they were afterwards.
  void Notice(int32_t notice, const std::string& path, bool folder) {
    if (!enabled_) return;
    EngineProgressRecord saved = record_;
    std::string noticeFolder = path, noticeName;
    if (!folder) SplitPath(path, &noticeFolder, &noticeName);
    record_.stage = notice;
    record_.fileName = noticeName.c_str();
    record_.fileFolder = noticeFolder.c_str();
    reporter_->Send(idxengine::kStatusIndexProgress + notice, 0, nullptr, &record_);
    record_ = saved;
  }

  // The free bytes of the index's disk, looked up again at most once a
  // second: a job reports after every file.
  uint32_t DiskSpace(std::chrono::steady_clock::duration elapsed) {
    if (diskLookedUp_ && elapsed - diskLookedUpAt_ < std::chrono::seconds(1)) return diskSpace_;
    uint64_t free = FreeSpace(folder_);
    diskSpace_ = free > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(free);
    diskLookedUp_ = true;
    diskLookedUpAt_ = elapsed;
    return diskSpace_;
  }

  bool Continue() {
    if (!askContinue_) return !reporter_->stopped();
    return reporter_->Continue();
  }
  bool ContinueIfDue() {
    if (!askContinue_) return !reporter_->stopped();
    return reporter_->ContinueIfDue();
  }

 private:
  Reporter* reporter_;
  bool enabled_;
  bool askContinue_;
  std::chrono::steady_clock::time_point start_;
  bool diskLookedUp_ = false;
  std::chrono::steady_clock::duration diskLookedUpAt_{};
  uint32_t diskSpace_ = 0;
  std::string name_, folder_, fileName_, fileFolder_;
  EngineProgressRecord record_;
};

// Keeps the host answered while the words of a large file are stored. A
// stop asked here takes effect after the file.
class FileHook : public TokenHook {
 public:
  explicit FileHook(Progress* progress) : progress_(progress) {}
  bool OnWords(size_t done, size_t total) override {
    if (total > 0) {
      progress_->record().filePercentDone =
          static_cast<int16_t>(done * 100 / total);
    }
    progress_->ContinueIfDue();
    return true;
  }

 private:
  Progress* progress_;
};

// One file to read, pointing into the job's list of selected files (a
// create job's window of listed files).
struct Work {
  const WalkedFile& file;
  int64_t oldId;         // 0: new file
  int64_t listedId = 0;  // create jobs: the file's listed row
};

// Listed files a create job keeps in hand at most.
constexpr size_t kListWindow = 1024;

class IndexJob {
 public:
  IndexJob(const IndexJobRecord& record, const EngineOptions& options,
           Reporter* reporter)
      : record_(record), options_(options), reporter_(reporter),
        progress_(record, reporter) {
    folder_ = TrimSeparators(FieldText(record.indexFolder, sizeof(record.indexFolder)));
  }

  JobError Run();

 private:
  JobError OpenOrCreate();
  JobError Select(std::vector<WalkedFile>* files);
  JobError Apply();
  JobError ApplyCreate();
  bool ListWalked(std::vector<WalkedFile>* batch);
  bool StoreWork(const Work& work, FilePreparer* preparer);
  unsigned ReaderThreads(size_t files) const;
  bool StoreOne(const Work& work, PreparedFile* file, JobError* error);
  void NoteWords(const PreparedFile& file);
  int UpdateWordList();
  JobError Commit();
  JobError Replace();
  JobError FinishParts();
  void DropScratch();
  void Note(int32_t notice, const std::string& path, bool folder);
  JobError RecordDevices();
  void NotePassedOver(const std::vector<PassedOver>& passed);
  JobError Summary();
  void CountIndexedFiles();
  void WriteFigures();

  const IndexJobRecord& record_;
  EngineOptions options_;
  Reporter* reporter_;
  Progress progress_;
  std::string folder_;
  std::string scratch_;  // create jobs: the index being built
  // Create jobs: the other parts of its full-text data, and their layout.
  std::vector<std::unique_ptr<ShardWriter>> parts_;
  std::vector<std::string> partScratch_;
  ShardLayout layout_;
  PartBalancer balancer_{0};  // create jobs: the order of the listed files
  std::unique_ptr<IndexStore> store_;
  // Update jobs: the walked files compared with the stored ones.
  std::unique_ptr<ChangeFinder> finder_;
  std::vector<Location> locations_;
  // What the walk passed over, and every notice of the job in order.
  std::vector<PassedOver> passed_;
  std::vector<std::string> emptyLocations_;
  // The device of each location reached, as the walk found it.
  std::vector<std::pair<std::string, uint64_t>> devices_;
  std::vector<std::pair<int32_t, std::string>> notes_;
  uint32_t unreadable_ = 0;
  uint32_t unreachable_ = 0;
  uint32_t overLimit_ = 0;
  // Create jobs: files listed in the scratch index by the walk, the last
  // listed id, and the error that ended the listing.
  uint32_t listed_ = 0;
  int64_t lastListed_ = 0;
  JobError listError_;
  JobError jobError_;     // why StoreWork ended the job
  size_t sinceTrim_ = 0;  // bytes read since freed memory was last returned
  size_t stored_ = 0;
  size_t removed_ = 0;
  // Words of the files stored by an update, for the index's word list; past
  // a limit the list is rebuilt from the full-text table instead.
  std::unordered_set<std::string> newWords_;
  bool rebuildWords_ = false;
};

JobError IndexJob::OpenOrCreate() {
  FileInfo info;
  if (folder_.empty() || !StatPath(folder_, &info) || !info.isDir) {
    return JobError{record_.create ? 5 : 2, "index folder not found: " + folder_};
  }
  if (!record_.create) return IndexStore::Open(folder_, true, &store_);

  // A writer busy on the present index keeps it; a create waits its turn.
  std::unique_ptr<IndexStore> present;
  if (IndexStore::Open(folder_, true, &present).number == 0) {
    int rc = present->Exec("BEGIN IMMEDIATE; ROLLBACK;");
    if ((rc & 0xFF) == SQLITE_BUSY) return JobError{1, "index busy: " + folder_};
  }
  present.reset();
  static std::atomic<int> counter{0};
  // A scratch name of ours ("~idxlib-<process>-<n>.tmp"), so that only
  // our own files are ever cleaned away.
  scratch_ = JoinPath(folder_, idxscratch::kPrefix + std::to_string(ProcessId()) + "-" +
                                   std::to_string(++counter) + idxscratch::kSuffix);
  RemoveFileIfPresent(scratch_);
  FoldSettings fold;
  fold.caseSensitive = record_.caseSensitive != 0;
  fold.accentSensitive = record_.accentSensitive != 0;
  fold.codeWords = record_.codeWords != 0;
  if (!progress_.Report(idxengine::kStageCreatingIndex)) return JobError();
  JobError error = IndexStore::Create(scratch_, fold, &store_);
  if (error.number != 0) return error;
  // Several parts take words at once where the machine has the cores.
  unsigned threads = PreparerThreads();
  int writers = options_.writerParts != 0 ? static_cast<int>(options_.writerParts)
                                         : (threads >= 6 ? 2 : 1);
  layout_.shards = writers > 1 ? writers + 1 : 1;
  balancer_ = PartBalancer(layout_.shards - 1);
  std::random_device device;
  layout_.tag = static_cast<int64_t>(device() & 0x7FFFFFFF) + 1;
  for (int k = 1; k < layout_.shards; ++k) {
    std::string path = scratch_.substr(0, scratch_.size() - 4) + "-s" +
                       std::to_string(k) + ".tmp";
    partScratch_.push_back(path);
    parts_.push_back(std::make_unique<ShardWriter>());
    error = parts_.back()->Start(path, fold);
    if (error.number != 0) return error;
  }
  return JobError();
}

JobError IndexJob::Select(std::vector<WalkedFile>* files) {
  std::string listPath = FieldText(record_.selection.locationListFile,
                                   sizeof(record_.selection.locationListFile));
  if (!ReadLocationList(listPath, &locations_)) {
    return JobError{9, "location list cannot be read: " + listPath};
  }
  NameFilter filter;
  filter.include = ReadNameList(record_.selection.includeNames);
  filter.exclude = ReadNameList(record_.selection.excludeNames);
  filter.excludeFolders = ReadNameList(record_.selection.excludeFolders);
  Progress* progress = &progress_;
  FileWalker walker(std::move(filter), folder_,
                    [progress] { return progress->ContinueIfDue(); });
  walker.SetLocations(locations_);
  // An update compares the walked files with the stored ones on a thread
  // of its own while the walk goes on.
  std::unique_ptr<BackgroundSink> comparer;
  if (record_.create) {
    // The files go into the scratch index as they are walked.
    walker.SetSink([this](std::vector<WalkedFile>* batch) { return ListWalked(batch); },
                   256);
  } else {
    const std::vector<Location>& locations = locations_;
    finder_ = std::make_unique<ChangeFinder>(
        store_->db(), options_.skipUnchanged != 0, [&locations](const std::string& path) {
          for (const Location& location : locations) {
            if (InLocation(path, location)) return true;
          }
          return false;
        });
    ChangeFinder* finder = finder_.get();
    comparer = std::make_unique<BackgroundSink>(
        [finder](std::vector<WalkedFile>* batch) { return finder->Add(batch); });
    BackgroundSink* sink = comparer.get();
    walker.SetSink([sink](std::vector<WalkedFile>* batch) { return sink->Push(batch); }, 256);
  }
  for (const Location& location : locations_) {
    // An index job takes folders only: a location that is now a file is a
    // folder that cannot be reached.
    FileInfo info;
    if (!StatPath(location.folder, &info) || !info.isDir) {
      walker.NoteUnreachable(location.folder);
      continue;
    }
    devices_.emplace_back(location.folder, info.device);
    walker.Walk(location, files);
    if (walker.ended()) break;
  }
  if (comparer) comparer->Finish();  // the finder is this thread's again
  passed_ = walker.passedOver();
  NotePassedOver(passed_);
  emptyLocations_ = walker.emptyLocations();
  if (record_.create) {
    if (listError_.number == 0) ListWalked(files);
    layout_.limit = lastListed_;
    return listError_;
  }
  if (finder_->Add(files) && (reporter_->stopped() || finder_->Finish())) return JobError();
  int rc = finder_->error();
  return JobError{ErrorNumberFor(rc), "cannot compare the files: " + store_->LastError()};
}

bool IndexJob::ListWalked(std::vector<WalkedFile>* batch) {
  balancer_.Order(lastListed_ + 1, batch);
  for (const WalkedFile& f : *batch) {
    bool added = false;
    int rc = store_->ListFile(f.path, f.size, f.mtime, &added);
    if (rc != SQLITE_OK) {
      listError_ = JobError{ErrorNumberFor(rc), "cannot list " + f.path + ": " +
                                                    store_->LastError()};
      batch->clear();
      return false;
    }
    if (added) {
      ++listed_;
      lastListed_ = sqlite3_last_insert_rowid(store_->db());
    }
  }
  batch->clear();
  return true;
}

bool IndexJob::StoreOne(const Work& work, PreparedFile* file, JobError* error) {
  progress_.SetFile(work.file.path);
  EngineProgressRecord& p = progress_.record();
  p.typeCode = file->typeCode;
  p.wordCount = 0;
  p.filePercentDone = 0;
  if (work.listedId != 0 && (file->readFailed || file->extractFailed || file->skipped)) {
    // Not indexed: its listed row goes (so that an update tries it again).
    int rc = store_->UnlistFile(work.listedId);
    if (rc != SQLITE_OK) {
      *error = JobError{ErrorNumberFor(rc), store_->LastError()};
      return false;
    }
  }
  if (file->readFailed || file->extractFailed) {
    ++unreadable_;
    ++p.filesFailed;
    DebugLog("cannot %s %s%s%s", file->readFailed ? "read" : "extract",
             work.file.path.c_str(), file->why.empty() ? "" : ": ", file->why.c_str());
    Note(idxengine::kNoticeUnreadable, work.file.path, false);
    return true;
  }
  if (file->truncated) {
    ++overLimit_;
    DebugLog("only the first %zu MiB of %s are indexed", options_.maxFileBytes >> 20,
             work.file.path.c_str());
    Note(idxengine::kNoticeOverLimit, work.file.path, false);
  }
  p.bytesDoneKiB += static_cast<uint32_t>(file->bytesRead / 1024);
  if (file->skipped) {
    // A binary file is not indexed; one indexed before as text goes.
    if (work.oldId != 0) {
      int rc = store_->RemoveFile(work.oldId);
      if (rc != SQLITE_OK) {
        *error = JobError{ErrorNumberFor(rc), store_->LastError()};
        return false;
      }
      ++p.filesRemoved;
    }
    return true;
  }
  if (work.oldId != 0) {
    // A file whose words are the ones stored (read again on request, or
    // written anew with the same text) gets only its new stamp and type: the
    // rows of its words and its full-text words stay. Found by its stamp,
    // it still counts as changed.
    std::string old;
    if (store_->StoredText(work.oldId, &old) == SQLITE_OK && old == file->stream) {
      int rc = store_->TouchFile(work.oldId, work.file.size, work.file.mtime, file->typeCode);
      if (rc != SQLITE_OK) {
        *error = JobError{ErrorNumberFor(rc), store_->LastError()};
        return false;
      }
      if (options_.skipUnchanged) {
        p.wordCount = static_cast<uint32_t>(file->words);
        p.filePercentDone = 100;
        ++p.filesIndexed;
        ++p.filesChanged;
      }
      return true;
    }
  }
  // No savepoint per file: the full-text table would write its pending
  // words out at each one. A file being stored is finished even when the
  // host says stop meanwhile (its hook answers queries but never breaks
  // off), so each file ends in its old or its new state; a failure rolls
  // the whole job back.
  FileHook hook(&progress_);
  // A create job sends the words of its listed ids to the parts (see
  // ShardLayout).
  int part = 0;
  int64_t id = work.listedId;
  int rc;
  if (id != 0) {
    part = layout_.PartOf(id);
    rc = store_->StoreListed(id, file->typeCode, file->stream, file->packed,
                             file->words, &hook, part == 0, &file->counts);
  } else {
    rc = store_->StoreFile(work.oldId, work.file.path, work.file.size,
                           work.file.mtime, file->typeCode, file->stream,
                           file->packed, file->words, &hook, true, &id, &file->counts);
  }
  if (rc == SQLITE_OK && part != 0) {
    Progress* progress = &progress_;
    if (!parts_[part - 1]->Add(id, std::move(file->stream),
                               [progress] { return progress->ContinueIfDue(); })) {
      if (!reporter_->stopped()) *error = parts_[part - 1]->Wait();
      if (!reporter_->stopped() && error->number == 0) *error = JobError{9, "part failed"};
      return false;
    }
  }
  if (rc != SQLITE_OK) {
    *error = JobError{ErrorNumberFor(rc), "cannot store " + work.file.path +
                                              ": " + store_->LastError()};
    return false;
  }
  p.wordCount = static_cast<uint32_t>(file->words);
  p.filePercentDone = 100;
  ++p.filesIndexed;
  ++(work.oldId == 0 ? p.filesNew : p.filesChanged);
  ++stored_;
  NoteWords(*file);
  return true;
}

void IndexJob::NoteWords(const PreparedFile& file) {
  constexpr size_t kMaxNoted = 200000;
  if (record_.create || rebuildWords_) return;
  const std::string& s = file.stream;
  size_t pos = 2;
  while (pos < s.size()) {
    size_t end = s.find(' ', pos);
    if (end == std::string::npos) end = s.size();
    if (end > pos) newWords_.emplace(s, pos, end - pos);
    pos = end + 1;
  }
  if (newWords_.size() > kMaxNoted) {
    rebuildWords_ = true;
    newWords_.clear();
  }
}

int IndexJob::UpdateWordList() {
  int rc = store_->FlushWordFiles();
  if (rc != SQLITE_OK) return rc;
  if (stored_ == 0) return SQLITE_OK;  // removed words may stay listed
  if (record_.create || rebuildWords_) return store_->RebuildWordList();
  std::vector<std::string> words(newWords_.begin(), newWords_.end());
  newWords_.clear();
  return store_->MergeWordList(words);
}

JobError IndexJob::Apply() {
  if (record_.create) return ApplyCreate();

  // A location found empty on another device than the one it was walked
  // on before is a disk not mounted (its mount folder left behind): its
  // files stay, as for a location not reached.
  for (const std::string& empty : emptyLocations_) {
    uint64_t before = 0;
    for (const auto& seen : devices_) {
      if (seen.first == empty && store_->LocationDevice(empty, &before) &&
          before != seen.second) {
        passed_.push_back({empty, PassedOver::kUnreachable});
        NotePassedOver({passed_.back()});
        break;
      }
    }
  }
  std::vector<Work> work;
  for (size_t i = 0; i < finder_->work().size(); ++i) {
    work.push_back({finder_->work()[i], finder_->workIds()[i]});
  }
  // Stored files of the locations that the walk did not meet are gone,
  // but for those it could not look for: they stay as they were indexed.
  std::vector<int64_t> gone;
  for (const ChangeFinder::Unmatched& stored : finder_->unmatched()) {
    if (!StateUnknown(passed_, stored.path)) gone.push_back(stored.id);
  }
  EngineProgressRecord& p = progress_.record();
  p.filesTotal = static_cast<uint32_t>(finder_->walked());
  p.filesDone = static_cast<uint32_t>(finder_->walked() - work.size());

  for (int64_t id : gone) {
    int rc = store_->RemoveFile(id);
    if (rc != SQLITE_OK) return JobError{ErrorNumberFor(rc), store_->LastError()};
    ++p.filesRemoved;
    ++removed_;
    if (!progress_.ContinueIfDue()) return JobError();
  }
  FilePreparer preparer(record_.skipBinary != 0, options_.minTextRun, options_.maxFileBytes,
                        store_->fold(), store_->wordStreamForm(),
                        ReaderThreads(work.size()));
  size_t fed = 0;
  for (size_t i = 0; i < work.size(); ++i) {
    for (; fed < work.size() && preparer.queued() < kListWindow; ++fed) {
      preparer.Add(work[fed].file.path, work[fed].file.size);
    }
    if (!StoreWork(work[i], &preparer)) return jobError_;
  }
  progress_.ClearFile();
  return JobError();
}

// Threads to read `files` files: the option's number (or the machine's),
// no more than there are files.
unsigned IndexJob::ReaderThreads(size_t files) const {
  unsigned threads = options_.readerThreads != 0 ? options_.readerThreads
                                                 : PreparerThreads();
  if (files < threads) threads = static_cast<unsigned>(files);
  return threads < 1 ? 1 : threads;
}

JobError IndexJob::ApplyCreate() {
  EngineProgressRecord& p = progress_.record();
  p.filesTotal = listed_;
  FilePreparer preparer(record_.skipBinary != 0, options_.minTextRun, options_.maxFileBytes,
                        store_->fold(), store_->wordStreamForm(),
                        ReaderThreads(listed_));
  // The window of listed files in hand, oldest first, in step with the
  // preparer's queue.
  std::deque<WalkedFile> window;
  std::deque<int64_t> ids;
  std::vector<IndexStore::ListedFile> batch;
  int64_t after = 0;
  bool more = true;
  for (;;) {
    if (more && window.size() < kListWindow / 2) {
      int rc = store_->ListedFiles(after, kListWindow / 2, &batch);
      if (rc != SQLITE_OK) return JobError{ErrorNumberFor(rc), store_->LastError()};
      more = batch.size() == kListWindow / 2;
      for (IndexStore::ListedFile& f : batch) {
        after = f.id;
        preparer.Add(f.path, f.size);
        ids.push_back(f.id);
        window.push_back(WalkedFile{std::move(f.path), f.size, f.mtime});
      }
    }
    if (window.empty()) break;
    Work work{window.front(), 0, ids.front()};
    if (!StoreWork(work, &preparer)) return jobError_;
    window.pop_front();
    ids.pop_front();
  }
  progress_.ClearFile();
  return JobError();
}

// Takes the next file from the preparer and stores it; false when the job
// ends here (jobError_ says why; number 0 when it was stopped).
bool IndexJob::StoreWork(const Work& work, FilePreparer* preparer) {
  jobError_ = JobError();
  if (!progress_.Continue()) return false;
  Progress* progress = &progress_;
  PreparedFile file;
  if (!preparer->Take(&file, [progress] { return progress->ContinueIfDue(); })) {
    return false;
  }
  size_t bytes = file.bytesRead;
  if (!StoreOne(work, &file, &jobError_)) return false;
  sinceTrim_ += bytes;
  if (sinceTrim_ >= (64u << 20)) {
    sinceTrim_ = 0;
    ReleaseFreeMemory();
  }
  EngineProgressRecord& p = progress_.record();
  ++p.filesDone;
  p.percentDone = p.filesTotal == 0 ? 100
                                    : static_cast<uint32_t>(uint64_t{p.filesDone} * 90 /
                                                            p.filesTotal);
  return progress_.Report(idxengine::kStageReadingFiles);
}

// Completes a create job's parts side by side with its own merge, then
// lists the words of all parts.
JobError IndexJob::FinishParts() {
  int rc = store_->Exec("COMMIT");
  if (rc != SQLITE_OK) return JobError{ErrorNumberFor(rc), store_->LastError()};
  bool optimize = record_.optimize != 0;
  // The word list comes from the words the store kept, if it still keeps
  // them after the last rows: the parts need not list theirs.
  for (auto& part : parts_) part->Close(optimize, !store_->KeepsCreatedWords());
  if (optimize) {
    progress_.record().percentDone = 93;
    progress_.Report(idxengine::kStageMerging);
    rc = store_->Exec("INSERT INTO fulltext(fulltext) VALUES('optimize')");
    if (rc != SQLITE_OK) return JobError{ErrorNumberFor(rc), store_->LastError()};
  }
  // The files of the words, and the word list where it is known, are
  // written while the parts finish.
  rc = store_->Exec("BEGIN");
  if (rc == SQLITE_OK) rc = store_->FlushLastWordFiles();
  const bool listed = store_->KeepsCreatedWords();
  if (rc == SQLITE_OK && listed) rc = store_->RebuildWordList();
  if (rc == SQLITE_OK) rc = store_->Exec("COMMIT");
  if (rc != SQLITE_OK) return JobError{ErrorNumberFor(rc), store_->LastError()};
  for (auto& part : parts_) {
    JobError error = part->Wait();
    if (error.number != 0) return error;
  }
  rc = store_->AttachParts(partScratch_);
  if (rc == SQLITE_OK) rc = store_->Exec("BEGIN");
  if (rc == SQLITE_OK && !listed) rc = store_->RebuildWordList();
  if (rc == SQLITE_OK) {
    layout_.limit = lastListed_;
    rc = store_->SetLayout(layout_);
  }
  if (rc == SQLITE_OK) rc = store_->Exec("COMMIT");
  if (rc == SQLITE_OK) rc = store_->DropPartWordLists();
  if (rc == SQLITE_OK) rc = store_->DetachParts();
  if (rc != SQLITE_OK) return JobError{ErrorNumberFor(rc), store_->LastError()};
  return JobError();
}

JobError IndexJob::Commit() {
  progress_.record().percentDone = 90;
  if (!reporter_->stopped()) progress_.Report(idxengine::kStageStoringWords);
  if (record_.create) return FinishParts();
  int rc = UpdateWordList();
  if (rc != SQLITE_OK) {
    store_->Exec("ROLLBACK");
    return JobError{ErrorNumberFor(rc), "cannot store the word list: " + store_->LastError()};
  }
  rc = store_->Exec("COMMIT");
  if (rc != SQLITE_OK) {
    store_->Exec("ROLLBACK");
    return JobError{ErrorNumberFor(rc), "cannot store the index: " + store_->LastError()};
  }
  rc = store_->ApplyPendingRemovals();
  if (rc != SQLITE_OK) {
    return JobError{ErrorNumberFor(rc), "cannot remove words: " + store_->LastError()};
  }
  if (record_.optimize != 0 && !reporter_->stopped()) {
    progress_.record().percentDone = 93;
    progress_.Report(idxengine::kStageMerging);
    rc = store_->Exec("INSERT INTO fulltext(fulltext) VALUES('optimize')");
    if (rc != SQLITE_OK) {
      return JobError{ErrorNumberFor(rc), "cannot merge the index: " + store_->LastError()};
    }
  }
  return JobError();
}

// Puts a finished scratch index in the place of the present one. The
// present index is checkpointed and closed first, so that no journal of it
// is left for SQLite to lay over the new file.
JobError IndexJob::Replace() {
  int rc = store_->Finish();
  store_.reset();
  if (rc != SQLITE_OK) return JobError{ErrorNumberFor(rc), "cannot finish the index"};
  std::string target = IndexPath(folder_);
  {
    std::unique_ptr<IndexStore> present;
    if (IndexStore::Open(folder_, true, &present).number == 0) {
      present->Exec("PRAGMA wal_checkpoint(TRUNCATE)");
    }
  }
  // The connections this process keeps to the present index go first: on
  // Windows a file they hold cannot be renamed over or removed. The next
  // search opens the new index.
  StoreCache::Forget(folder_);
  // The parts take their final names first; the rename of index.ix then
  // switches from the old build to the new one in one step.
  for (size_t k = 0; k < partScratch_.size(); ++k) {
    std::string part = ShardPath(folder_, layout_.tag, static_cast<int>(k + 1));
    if (!RenameFile(partScratch_[k], part)) {
      return JobError{5, "cannot put the new index in place: " + part};
    }
    partScratch_[k] = part;
  }
  if (!RemoveFileIfPresent(target + "-wal") ||
      !RemoveFileIfPresent(target + "-shm") ||
      !RenameFile(scratch_, target)) {
    return JobError{5, "cannot put the new index in place: " + target};
  }
  scratch_.clear();
  partScratch_.clear();
  std::vector<DirEntry> entries;
  if (ListFolder(folder_, &entries)) {
    for (const DirEntry& e : entries) {
      int64_t tag = 0;
      if (IsShardName(e.name, &tag) && tag != layout_.tag) {
        RemoveFileIfPresent(JoinPath(folder_, e.name));
      }
    }
  }
  return JobError();
}

void IndexJob::DropScratch() {
  store_.reset();
  parts_.clear();
  for (const std::string& part : partScratch_) {
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
      RemoveFileIfPresent(part + suffix);
    }
  }
  partScratch_.clear();
  if (scratch_.empty()) return;
  for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
    RemoveFileIfPresent(scratch_ + suffix);
  }
  scratch_.clear();
}

// Keeps the device of each location reached (not one taken as a disk not
// mounted), so that a later update can tell its mount folder from it.
JobError IndexJob::RecordDevices() {
  for (const auto& seen : devices_) {
    bool passed = false;
    for (const PassedOver& p : passed_) {
      passed = passed || (p.reason == PassedOver::kUnreachable && p.path == seen.first);
    }
    if (passed) continue;
    int rc = store_->SetLocationDevice(seen.first, seen.second);
    if (rc != SQLITE_OK) return JobError{ErrorNumberFor(rc), store_->LastError()};
  }
  return JobError();
}

void IndexJob::Note(int32_t notice, const std::string& path, bool folder) {
  notes_.emplace_back(notice, path);
  progress_.Notice(notice, path, folder);
}

void IndexJob::NotePassedOver(const std::vector<PassedOver>& passed) {
  for (const PassedOver& p : passed) {
    switch (p.reason) {
      case PassedOver::kUnreachable:
        ++unreachable_;
        Note(idxengine::kNoticeUnreachable, p.path, true);
        break;
      case PassedOver::kUnreadable:
        ++unreadable_;
        Note(idxengine::kNoticeUnreadable, p.path, true);
        break;
      case PassedOver::kPathTooLong:
        ++overLimit_;
        Note(idxengine::kNoticeOverLimit, p.path, false);
        break;
    }
  }
}

std::string EscapedPath(const std::string& path) {
  std::string out;
  for (char c : path) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  return out;
}

// The files the index holds now, for the last progress report; left 0
// when they cannot be counted.
void IndexJob::CountIndexedFiles() {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(store_->db(), "SELECT count(*) FROM files", -1, &stmt, nullptr) ==
          SQLITE_OK &&
      sqlite3_step(stmt) == SQLITE_ROW) {
    progress_.record().filesInIndex = static_cast<uint32_t>(sqlite3_column_int64(stmt, 0));
  }
  sqlite3_finalize(stmt);
}

// Writes the job's figures beside the index (kSummaryFileName); a figure
// file that cannot be written is only logged, the index being sound.
void IndexJob::WriteFigures() {
  const EngineProgressRecord& p = progress_.record();
  std::string text;
  auto line = [&text](const char* name, uint64_t value) {
    text += std::string(name) + '\t' + std::to_string(value) + '\n';
  };
  line("files", p.filesInIndex);
  line("seen", p.filesTotal);
  line("new", p.filesNew);
  line("changed", p.filesChanged);
  line("removed", p.filesRemoved);
  line("unreadable", unreadable_);
  // Written under a scratch name and renamed, so that a reader meets the
  // whole of one job's figures.
  std::string path = JoinPath(folder_, kSummaryFileName);
  std::string scratch = JoinPath(folder_, idxscratch::kPrefix + std::string(kSummaryFileName) +
                                              "-" + std::to_string(ProcessId()) +
                                              idxscratch::kSuffix);
  if (!WriteWholeFile(scratch, text) || !RenameFile(scratch, path)) {
    RemoveFileIfPresent(scratch);
    DebugLog("cannot write %s", path.c_str());
  }
}

// Lists what the job passed over beside the index and in the log, and
// gives the deciding message of a job that passed something over.
JobError IndexJob::Summary() {
  DebugLog("job summary for %s: %zu files stored, %zu removed, %u unreadable, "
           "%u over a limit, %u locations unreachable",
           folder_.c_str(), stored_, removed_, unreadable_, overLimit_, unreachable_);
  std::string listPath = JoinPath(folder_, kPassedOverFileName);
  if (notes_.empty()) {
    RemoveFileIfPresent(listPath);
    return JobError();
  }
  std::string list;
  for (const auto& note : notes_) {
    const char* reason = note.first == idxengine::kNoticeUnreachable ? "unreachable"
                         : note.first == idxengine::kNoticeUnreadable ? "unreadable"
                                                                       : "over-limit";
    list += std::string(reason) + '\t' + EscapedPath(note.second) + '\n';
  }
  if (!WriteWholeFile(listPath, list)) DebugLog("cannot write %s", listPath.c_str());
  std::string detail;
  auto add = [&detail](uint32_t count, const char* what) {
    if (count == 0) return;
    if (!detail.empty()) detail += ", ";
    detail += std::to_string(count) + " " + what;
  };
  add(unreachable_, "locations could not be reached (their files kept)");
  add(unreadable_, "files or folders could not be read");
  add(overLimit_, "paths over a limit");
  return JobError{4, detail + "; listed in " + listPath};
}

JobError IndexJob::Run() {
  if (!progress_.Report(idxengine::kStageStarting)) return JobError();
  JobError error = OpenOrCreate();
  if (error.number != 0 || reporter_->stopped()) {
    DropScratch();
    return error;
  }
  int rc = record_.create ? SQLITE_OK : store_->ApplyPendingRemovals();
  if (rc == SQLITE_OK) rc = store_->Exec("BEGIN IMMEDIATE");
  if (rc != SQLITE_OK) {
    DropScratch();
    return JobError{ErrorNumberFor(rc), "index busy: " + folder_};
  }
  progress_.Report(idxengine::kStageCheckingFiles);
  std::vector<WalkedFile> files;
  error = Select(&files);
  if (error.number == 0 && !reporter_->stopped()) error = Apply();
  if (error.number == 0) error = RecordDevices();
  if (error.number != 0 || (reporter_->stopped() && record_.create)) {
    // A failed job keeps the index as it was; so does a stopped create.
    store_->Exec("ROLLBACK");
    DropScratch();
    JobError passed = Summary();
    return error.number != 0 ? error : passed;
  }
  // A stopped update keeps the files it finished (and says no more of its
  // progress: it is not complete).
  error = Commit();
  bool stopped = reporter_->stopped();
  if (error.number == 0) {
    CountIndexedFiles();
    // Compressing: free pages go back to the file system.
    progress_.record().percentDone = 97;
    if (!stopped) progress_.Report(idxengine::kStageCompressing);
    if (record_.create) {
      store_->Exec("PRAGMA incremental_vacuum");
      error = Replace();
    } else if (store_->FreePages() > 1024) {
      // Small updates leave the few pages they free for the next ones.
      store_->Exec("PRAGMA incremental_vacuum");
    }
    if (!record_.create) {
      // The stores kept for searches would hold the log open.
      StoreCache::Forget(folder_);
      store_->ReturnToRollbackJournal();
    }
  }
  DropScratch();
  JobError passed = Summary();
  if (error.number != 0) return error;
  WriteFigures();
  if (!stopped) {
    progress_.record().percentDone = 100;
    progress_.Report(idxengine::kStageComplete);
  }
  return passed;
}

}  // namespace

JobError RunIndexJob(const IndexJobRecord& record, const EngineOptions& options,
                     Reporter* reporter) {
  IndexJob job(record, options, reporter);
  return job.Run();
}

}  // namespace dtss
