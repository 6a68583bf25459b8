// The search window: a request field with its match mode and type and
// folder filters, the indexes to search, the found files, and a preview of
// the selected file's matching lines. Searches run on a thread of their
// own about 150 ms after the last key; a new key stops the search still
// running. Previews are read on another thread. Nothing the library does
// blocks the window's thread.
#ifndef SEARCH_WINDOW_SEARCH_WINDOW_H_
#define SEARCH_WINDOW_SEARCH_WINDOW_H_

#include <QMainWindow>
#include <QSet>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <atomic>
#include <functional>

#include "index_job_worker.h"
#include "preview_worker.h"
#include "search_job.h"
#include "search_worker.h"

class QComboBox;
class QCompleter;
class QStringListModel;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSortFilterProxyModel;
class QTreeView;

namespace search_window {

class ResultModel;

class SearchWindow : public QMainWindow {
  Q_OBJECT

 public:
  // Time from the last key to the search.
  static constexpr int kTypingPauseMs = 150;

  explicit SearchWindow(QWidget* parent = nullptr);
  ~SearchWindow() override;

  // Puts `request` into the field as if typed; the search follows.
  void SetRequest(const QString& request);
  // What opens files and folders (the desktop's opener unless replaced).
  void SetOpener(std::function<bool(const QUrl&)> opener);
  // The search thread's worker, for a test's file hook before any search.
  SearchWorker* search_worker() const { return search_worker_; }
  // The job thread's worker, for a test's progress hook before any job.
  IndexJobWorker* job_worker() const { return job_worker_; }
  // What asks before an index is deleted (a question box unless replaced).
  void SetConfirm(std::function<bool(const QString&)> confirm);
  // Starts `job` on the job thread unless one runs; false when one runs.
  bool StartJob(const IndexJob& job);

  QLineEdit* request_field() const { return request_field_; }
  QComboBox* mode_box() const { return mode_box_; }
  QLineEdit* types_field() const { return types_field_; }
  QLineEdit* folder_field() const { return folder_field_; }
  QLabel* problem_label() const { return problem_label_; }
  QListWidget* index_list() const { return index_list_; }
  QTreeView* result_view() const { return result_view_; }
  ResultModel* result_model() const { return result_model_; }
  QPlainTextEdit* preview() const { return preview_; }
  QProgressBar* job_bar() const { return job_bar_; }
  QLabel* job_label() const { return job_label_; }
  QPushButton* job_cancel() const { return job_cancel_; }
  QPushButton* update_button() const { return update_button_; }
  QPushButton* delete_button() const { return delete_button_; }
  QString StatusText() const;
  // The current match of the preview (its index into the marks), -1: none.
  int current_match() const { return current_match_; }

 public slots:
  void RefreshIndexes();
  void NextMatch();
  void PreviousMatch();

 signals:
  // Passed on for whoever waits for the window (tests, the screenshot).
  void SearchFinished(search_window::SearchSummary summary);
  void PreviewShown(QString path);
  // A search was handed to the search thread (the typing pause has ended).
  void SearchStarted();
  void RunSearch(search_window::SearchJob job);
  void RunJob(search_window::IndexJob job);
  void JobFinished(search_window::IndexJob job, QString name, int result);
  void ReadPreview(quint64 number, QString path, QByteArray request, long sensitivity);

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private slots:
  void OnRequestEdited();
  void StartSearch();
  void OnFilesFound(quint64 generation, QVector<search_window::FoundResult> files);
  void OnSearchFinished(search_window::SearchSummary summary);
  void OnCurrentResultChanged();
  void OnPreviewReady(quint64 number, QString path, bool readable,
                      search_window::PreviewText preview);
  void OpenCurrent();
  void OpenCurrentFolder();
  void CopyCurrentPath();
  void ChooseFolder();
  void OnJobProgress(int percent, QString file);
  void OnJobFinished(search_window::IndexJob job, QString name, int result);
  void NewIndexAsked();
  void JobOnSelected(search_window::JobKind kind);

 private:
  void BuildWidgets();
  void BuildActions();
  QWidget* BuildIndexPane(QWidget* parent);
  QString SelectedIndex() const;
  // Fills *job from the field and filters; else returns what is wrong.
  QString PlanSearch(SearchJob* job) const;
  void ShowProblem(const QString& problem);
  void ShowMatch(int match);
  QString CurrentPath() const;
  void RestoreSettings();
  void SaveSettings() const;
  void RememberRequest(const QString& request);
  // Sets the entry's text: its title over its figures, and "damaged" where
  // a search found it so.
  void ShowIndexItem(QListWidgetItem* item) const;
  // Takes the damaged indexes from a finished search of the checked ones.
  void NoteDamagedIndexes(const SearchSummary& summary);

  QLineEdit* request_field_ = nullptr;
  QComboBox* mode_box_ = nullptr;
  QLineEdit* types_field_ = nullptr;
  QLineEdit* folder_field_ = nullptr;
  QLabel* problem_label_ = nullptr;
  QListWidget* index_list_ = nullptr;
  QTreeView* result_view_ = nullptr;
  ResultModel* result_model_ = nullptr;
  QSortFilterProxyModel* sorted_ = nullptr;
  QPlainTextEdit* preview_ = nullptr;
  QLabel* status_label_ = nullptr;
  QPushButton* new_button_ = nullptr;
  QPushButton* update_button_ = nullptr;
  QPushButton* rebuild_button_ = nullptr;
  QPushButton* delete_button_ = nullptr;
  QProgressBar* job_bar_ = nullptr;
  QLabel* job_label_ = nullptr;
  QPushButton* job_cancel_ = nullptr;
  bool job_running_ = false;
  QTimer typing_pause_;
  QStringListModel* recent_ = nullptr;  // the last requests, newest first

  std::atomic<uint64_t> generation_{0};  // of the latest request
  std::atomic<uint64_t> preview_number_{0};
  QThread search_thread_;
  QThread preview_thread_;
  QThread job_thread_;
  IndexJobWorker* job_worker_ = nullptr;
  std::function<bool(const QString&)> confirm_;
  SearchWorker* search_worker_ = nullptr;
  PreviewWorker* preview_worker_ = nullptr;
  std::string running_request_;  // the request of the shown results
  PreviewText shown_preview_;
  int current_match_ = -1;
  QSet<QString> damaged_;  // short names of the indexes the searches found damaged
  std::function<bool(const QUrl&)> opener_;
};

}  // namespace search_window

#endif  // SEARCH_WINDOW_SEARCH_WINDOW_H_
