// The window's search thread: runs one search at a time through an index
// handle of its own, index by index, and hands the found files on in small
// batches as they arrive. A search whose generation is no longer the
// window's current one is stopped at the library's next callback (the
// callback answers 0), so a new key never waits for an old search.
#ifndef SEARCH_WINDOW_SEARCH_WORKER_H_
#define SEARCH_WINDOW_SEARCH_WORKER_H_

#include <QElapsedTimer>
#include <QObject>
#include <atomic>
#include <functional>
#include <map>
#include <memory>

#include "idxlib/cindex.h"
#include "search_job.h"

namespace search_window {

class SearchWorker : public QObject {
  Q_OBJECT

 public:
  // `current` is the window's latest generation; it outlives the worker.
  explicit SearchWorker(const std::atomic<uint64_t>* current);
  ~SearchWorker() override;

  // Called on the search thread for each found file before it is handed
  // on, with the search's generation. For tests that hold a search at a
  // known point; set before the first search.
  void SetFileHook(std::function<void(uint64_t)> hook);

 public slots:
  // Runs `job` unless a newer one was asked for meanwhile. Emits
  // FilesFound zero or more times, then Finished once (not for a job
  // skipped before it started).
  void Run(search_window::SearchJob job);

 signals:
  void FilesFound(quint64 generation, QVector<search_window::FoundResult> files);
  void Finished(search_window::SearchSummary summary);

 private:
  static int OnFileFound(_CINDEX_SFILEFOUND_CBDATA* file, void* worker);
  static int OnSearchProgress(_CINDEX_SPROGRESS_CBDATA* status, void* worker);
  static int OnIndexProgress(_CINDEX_IPROGRESS_CBDATA* status, void* worker);
  static int OnIdle(void* worker);

  bool StillWanted() const;
  void Take(const char* path, long hits);
  void Flush();
  void SearchOne(const std::string* index_name, SearchSummary* summary);

  const std::atomic<uint64_t>* current_;
  std::unique_ptr<CINDEX> index_;  // made on the search thread
  std::function<void(uint64_t)> file_hook_;
  // The running search.
  const SearchJob* job_ = nullptr;
  const IndexChoice* choice_ = nullptr;
  std::map<std::string, long> most_hits_;  // each file once, its most hits
  QVector<FoundResult> batch_;
  QElapsedTimer since_flush_;
};

}  // namespace search_window

#endif  // SEARCH_WINDOW_SEARCH_WORKER_H_
