/*
 * Runs a search job through the index engine, sending the files found in batches and a summary at
 * the end. Run takes the chosen indexes in turn; the engine calls back for each file, Take merges
 * repeats and Flush sends the batch. A newer request stops an older one through the shared
 * generation number, which the callbacks compare with the job's own, answering 0 once it has moved
 * on. job_ and choice_ point into Run's argument, so they hold only while Run is active.
 */
#include "search_worker.h"

#include <QFileInfo>

namespace search_window {
namespace {

// Files are handed on in batches of this many, or sooner when this much
// time has passed since the last batch, so the first results show at once
// and a large answer does not flood the window's thread.
constexpr int kBatchFiles = 64;
constexpr qint64 kBatchMilliseconds = 40;

// These results cost the answer one index while the others are still searched; other negative
// results end the whole job.
bool LeavesIndexOut(CINDEXERR result) {
  return result == CINDEXERR_INDEX_BUSY || result == CINDEXERR_ENGINE_3 ||
         result == CINDEXERR_ENGINE_2;
}

}  // namespace

SearchWorker::SearchWorker(const std::atomic<uint64_t>* current) : current_(current) {}

SearchWorker::~SearchWorker() = default;

void SearchWorker::SetFileHook(std::function<void(uint64_t)> hook) { file_hook_ = std::move(hook); }

bool SearchWorker::StillWanted() const {
  return job_ != nullptr && current_->load() == job_->generation;
}

int SearchWorker::OnFileFound(_CINDEX_SFILEFOUND_CBDATA* file, void* worker) {
  auto* self = static_cast<SearchWorker*>(worker);
  if (file != nullptr && file->filePath != nullptr && self->job_ != nullptr) {
    // The hook comes before the check, so a file is dropped if a newer request arrived while the
    // hook was waiting.
    if (self->file_hook_) self->file_hook_(self->job_->generation);
    if (!self->StillWanted()) return 0;
    self->Take(file->filePath, static_cast<long>(file->fileValue));
  }
  return self->StillWanted() ? 1 : 0;
}

int SearchWorker::OnSearchProgress(_CINDEX_SPROGRESS_CBDATA*, void* worker) {
  return static_cast<SearchWorker*>(worker)->StillWanted() ? 1 : 0;
}

int SearchWorker::OnIndexProgress(_CINDEX_IPROGRESS_CBDATA*, void* worker) {
  return static_cast<SearchWorker*>(worker)->StillWanted() ? 1 : 0;
}

int SearchWorker::OnIdle(void* worker) {
  return static_cast<SearchWorker*>(worker)->StillWanted() ? 1 : 0;
}

// Keeps the highest count per path. With 2 hits from one index and 5 from the next, the file is
// sent twice, the second time with 5; a third index with 5 adds nothing.
void SearchWorker::Take(const char* path, long hits) {
  auto [kept, fresh] = most_hits_.emplace(path, hits);
  // A file found by an earlier index with as many hits is already shown.
  if (!fresh && hits <= kept->second) return;
  kept->second = hits;
  FoundResult result;
  result.path = QString::fromUtf8(path);
  result.hits = hits;
  if (choice_ != nullptr) {
    result.index = QString::fromStdString(choice_->name);
    result.sensitivity = choice_->sensitivity;
  }
  QFileInfo info(result.path);
  result.name = info.fileName();
  result.folder = info.path();
  // A file that has since gone is still reported, with default size and time and not marked as
  // changed.
  if (info.exists()) {
    result.size = info.size();
    result.modified = info.lastModified();
    result.changed = choice_ != nullptr && choice_->updated &&
                     result.modified.toSecsSinceEpoch() >= choice_->update_ended;
  }
  batch_.push_back(std::move(result));
  if (batch_.size() >= kBatchFiles || since_flush_.elapsed() >= kBatchMilliseconds) Flush();
}

void SearchWorker::Flush() {
  if (!batch_.isEmpty() && job_ != nullptr) emit FilesFound(job_->generation, batch_);
  batch_.clear();
  since_flush_.restart();
}

void SearchWorker::SearchOne(const std::string* index_name, SearchSummary* summary) {
  const char* types = job_->restricted ? job_->type_set.c_str() : nullptr;
  const char* folders = job_->restricted ? job_->location_set.c_str() : nullptr;
  CINDEXERR result = index_->TextSearch(job_->request.c_str(), 0,
                                        index_name != nullptr ? index_name->c_str() : nullptr,
                                        types, folders, nullptr, nullptr, nullptr);
  // Comes before the result is judged, so files found ahead of a cancellation or failure still go
  // out.
  Flush();
  if (!StillWanted() || result == CINDEXERR_CANCELLED) {
    summary->cancelled = true;
    return;
  }
  if (index_name != nullptr && LeavesIndexOut(result)) {
    summary->skipped.push_back(SkippedIndex{QString::fromStdString(*index_name), result});
    return;
  }
  if (result < CINDEXERR_OK) {
    summary->failure = result;
    return;
  }
  const long stale = index_->GetStaleFileCount();
  if (index_name != nullptr && stale > 0) {
    summary->stale.push_back(StaleIndex{QString::fromStdString(*index_name), stale});
  }
}

void SearchWorker::Run(SearchJob job) {
  // No summary is sent for a job overtaken before it began.
  if (current_->load() != job.generation) return;  // a newer one is queued
  if (!index_) {
    index_ = std::make_unique<CINDEX>();
    index_->SetCallbacks(OnIndexProgress, this, OnSearchProgress, this, OnFileFound, this,
                         OnIdle, this);
  }
  QElapsedTimer clock;
  clock.start();
  since_flush_.start();
  job_ = &job;
  most_hits_.clear();
  SearchSummary summary;
  summary.generation = job.generation;
  if (!index_->IsValid() || !index_->IsEngineInitialized()) {
    summary.failure = CINDEXERR_FAILED;
  } else if (job.indexes.empty()) {
    summary.without_index = true;
    choice_ = nullptr;
    SearchOne(nullptr, &summary);
  } else {
    for (const IndexChoice& choice : job.indexes) {
      choice_ = &choice;
      SearchOne(&choice.name, &summary);
      if (summary.cancelled || summary.failure != CINDEXERR_OK) break;
    }
  }
  // Summed from the merged counts, so a file covered by two indexes counts once.
  for (const auto& file : most_hits_) summary.hits += file.second;
  summary.files = static_cast<long>(most_hits_.size());
  summary.milliseconds = clock.elapsed();
  job_ = nullptr;
  choice_ = nullptr;
  emit Finished(summary);
}

}  // namespace search_window
