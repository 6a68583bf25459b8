// The window's job thread: makes, updates, rebuilds and deletes indexes
// through an index handle of its own, one job at a time, reporting progress
// (percent, the current file) as the library's callbacks give it. Cancel
// asks the running job to stop at its next callback; a create that stops
// keeps nothing (the library removes its definition).
#ifndef SEARCH_WINDOW_INDEX_JOB_WORKER_H_
#define SEARCH_WINDOW_INDEX_JOB_WORKER_H_

#include <QElapsedTimer>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>

#include "idxlib/cindex.h"

namespace search_window {

enum class JobKind { kCreate, kUpdate, kRebuild, kDelete };

// A new index as the New dialog describes it.
struct NewIndex {
  QString description;
  QStringList folders;
  bool subfolders = true;
  QStringList types;     // name patterns; none: every file
  QStringList excluded;  // name patterns left out
  QStringList excluded_folders;  // folder name patterns left out at any depth
  bool case_sensitive = false;
  bool accent_sensitive = false;
};

struct IndexJob {
  JobKind kind = JobKind::kUpdate;
  QString name;    // short name (update, rebuild, delete)
  NewIndex index;  // create
};

class IndexJobWorker : public QObject {
  Q_OBJECT

 public:
  IndexJobWorker();
  ~IndexJobWorker() override;

  // Asks the running job to stop; from any thread.
  void Cancel() { cancel_ = true; }
  // Called on the job thread at each progress report before it is handed
  // on. For tests that hold a job at a known point; set before any job.
  void SetProgressHook(std::function<void()> hook);

 public slots:
  void Run(search_window::IndexJob job);

 signals:
  void Progress(int percent, QString file);
  // `name` is the index's short name (for a create: the one it was to get).
  void Finished(search_window::IndexJob job, QString name, int result);

 private:
  static int OnIndexProgress(_CINDEX_IPROGRESS_CBDATA* status, void* worker);
  static int OnIdle(void* worker);
  CINDEXERR Create(const NewIndex& index, QString* name);
  CINDEXERR OnDefinition(JobKind kind, const QString& name);

  std::unique_ptr<CINDEX> index_;
  std::atomic<bool> cancel_{false};
  std::function<void()> progress_hook_;
  QElapsedTimer since_report_;
};

}  // namespace search_window

Q_DECLARE_METATYPE(search_window::IndexJob)

#endif  // SEARCH_WINDOW_INDEX_JOB_WORKER_H_
