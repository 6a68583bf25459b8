/*
 * Turns typing, checks and buttons into searches, previews and index jobs, each on a thread of its
 * own, and shows the answers. An edit raises generation_ and starts a pause, after which
 * StartSearch has PlanSearch fill a job and sends it. Found files then arrive in batches, and a
 * summary ends the run. Selecting a result raises preview_number_ and asks for its preview. Search
 * and preview answers carry their number and are dropped once it is out of date. Signals queued
 * between threads carry the work; the counters and the job's cancel flag are shared directly.
 */
#include "search_window.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QCompleter>
#include <QStringListModel>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSettings>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QStatusBar>
#include <QTextBlock>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include "baseutil/cfilestr.h"
#include "file_specs.h"
#include "index_catalog.h"
#include "match_mode.h"
#include "new_index_dialog.h"
#include "request_problem.h"
#include "result_model.h"
#include "search_limits.h"

namespace search_window {
namespace {

// The short name behind an entry. The visible text is made of title and figures, so checks, jobs
// and settings identify an index by this role.
constexpr int kIndexNameRole = Qt::UserRole;
// An index entry's title and its figures line, from which its text is made.
constexpr int kIndexTitleRole = Qt::UserRole + 1;
constexpr int kIndexFiguresRole = Qt::UserRole + 2;
// Requests the field offers again, newest first.
constexpr int kRecentRequests = 20;

// In the order of the entries of mode_box_, whose index picks from here: entry 1, "Prefix", gives
// kPrefix. A change to one list has to be made in the other.
const idx::MatchMode kModes[] = {idx::MatchMode::kExact, idx::MatchMode::kPrefix,
                                 idx::MatchMode::kSuffix, idx::MatchMode::kSubstring};

QStringList Patterns(const QString& text) {
  // Separators may be mixed and repeated: "*.txt; *.html" gives two patterns. Blank text gives
  // none, which PlanSearch takes as no restriction by type.
  return text.split(QRegularExpression(QStringLiteral("[\\s;,]+")), Qt::SkipEmptyParts);
}

QString SkipText(const SkippedIndex& index) {
  if (index.result == CINDEXERR_INDEX_BUSY) {
    return QObject::tr("index %1 was left out: an update or rebuild is using it; search again "
                       "when it has finished").arg(index.name);
  }
  if (index.result == CINDEXERR_ENGINE_2) {
    return QObject::tr("index %1 was left out: it has no index files; rebuild it "
                       "(idx rebuild %1)").arg(index.name);
  }
  // Any result other than the two above ends here and is told as damage, which agrees with
  // NoteDamagedIndexes marking every skipped index that was not busy, CINDEXERR_ENGINE_2 included.
  return QObject::tr("index %1 was left out: it is damaged; rebuild it (idx rebuild %1)")
      .arg(index.name);
}

// "1 file", "3 files".
QString Count(long count, const char* one, const char* many) {
  // Anything but 1 takes the plural, so zero reads "0 files".
  return QString::number(count) + QLatin1Char(' ') + QString::fromLatin1(count == 1 ? one : many);
}

const char* JobName(JobKind kind) {
  switch (kind) {
    case JobKind::kCreate: return "create";
    case JobKind::kUpdate: return "update";
    case JobKind::kRebuild: return "rebuild";
    case JobKind::kDelete: return "delete";
  }
  return "job";
}

QString JobResultText(const IndexJob& job, const QString& name, int result) {
  // Both values go in with one call, so a "%2" inside an index name would not be taken for a place
  // to fill.
  const QString what = QObject::tr("The %1 of index %2").arg(QLatin1String(JobName(job.kind)), name);
  switch (result) {
    case CINDEXERR_OK:
      return what + QObject::tr(" has finished.");
    case CINDEXERR_CANCELLED:
      return what + (job.kind == JobKind::kCreate ? QObject::tr(" was cancelled; nothing was kept.")
                                                  : QObject::tr(" was cancelled."));
    case CINDEXERR_INDEX_BUSY:
      // Searches never hold up a delete; only a job writing the index does.
      if (job.kind == JobKind::kDelete) {
        return what + QObject::tr(" could not start: the index is being updated, rebuilt or "
                                  "created; nothing was deleted; try again when that has "
                                  "finished.");
      }
      return what + QObject::tr(" could not start: another update, rebuild or search is using "
                                "it; try again when that has finished.");
    case CINDEXERR_ENGINE_3:
    case CINDEXERR_ENGINE_2:
      return what + QObject::tr(" failed: the index is damaged or missing; rebuild it.");
    default:
      return what + QObject::tr(" failed (result %1): check its folders and that the index "
                                "folder can be written (idx show %2).").arg(result).arg(name);
  }
}

QString FailureText(CINDEXERR failure) {
  switch (failure) {
    case CINDEXERR_ENGINE_6:
      return QObject::tr("The search ran out of memory; close other programs and search again.");
    case CINDEXERR_ENGINE_5:
      return QObject::tr("The search could not write its lists: the disk is full or the index "
                         "base directory is not writable.");
    case CINDEXERR_FAILED:
      return QObject::tr("The search could not run: the engine is missing or did not start, or "
                         "the registry store cannot be read (idx list tells more).");
    default:
      return QObject::tr("The search failed (result %1); idx list tells more.")
          .arg(static_cast<int>(failure));
  }
}

}  // namespace

SearchWindow::SearchWindow(QWidget* parent)
    : QMainWindow(parent), opener_([](const QUrl& url) { return QDesktopServices::openUrl(url); }) {
  // A queued signal stores copies of its arguments, and Qt has to know their types for that before
  // the first one is sent.
  qRegisterMetaType<SearchJob>();
  qRegisterMetaType<FoundResult>();
  qRegisterMetaType<SearchSummary>();
  qRegisterMetaType<PreviewText>();
  qRegisterMetaType<QVector<FoundResult>>();
  setWindowTitle(tr("Index Search"));
  // The widgets come first: BuildActions attaches actions to result_view_, and RefreshIndexes and
  // RestoreSettings below fill the list, the mode box and the recent requests.
  BuildWidgets();
  BuildActions();

  // Made without a parent, as an object with a parent cannot be moved to another thread; the
  // thread's finished signal has it deleted instead. It gets the address of generation_ because a
  // queued call could not reach it while a search is running.
  search_worker_ = new SearchWorker(&generation_);
  search_worker_->moveToThread(&search_thread_);
  connect(&search_thread_, &QThread::finished, search_worker_, &QObject::deleteLater);
  connect(this, &SearchWindow::RunSearch, search_worker_, &SearchWorker::Run);
  connect(search_worker_, &SearchWorker::FilesFound, this, &SearchWindow::OnFilesFound);
  connect(search_worker_, &SearchWorker::Finished, this, &SearchWindow::OnSearchFinished);
  search_thread_.start();

  // Set up in the same way, with preview_number_ as the counter that its Read compares before it
  // starts.
  preview_worker_ = new PreviewWorker(&preview_number_);
  preview_worker_->moveToThread(&preview_thread_);
  connect(&preview_thread_, &QThread::finished, preview_worker_, &QObject::deleteLater);
  connect(this, &SearchWindow::ReadPreview, preview_worker_, &PreviewWorker::Read);
  connect(preview_worker_, &PreviewWorker::Ready, this, &SearchWindow::OnPreviewReady);
  preview_thread_.start();

  qRegisterMetaType<IndexJob>();
  job_worker_ = new IndexJobWorker();
  // On a thread of its own, a long update does not keep searches and previews waiting in the same
  // event queue.
  job_worker_->moveToThread(&job_thread_);
  connect(&job_thread_, &QThread::finished, job_worker_, &QObject::deleteLater);
  connect(this, &SearchWindow::RunJob, job_worker_, &IndexJobWorker::Run);
  connect(job_worker_, &IndexJobWorker::Progress, this, &SearchWindow::OnJobProgress);
  connect(job_worker_, &IndexJobWorker::Finished, this, &SearchWindow::OnJobFinished);
  job_thread_.start();
  // Asked before a delete. SetConfirm can replace it, so the question can be answered without a
  // message box.
  confirm_ = [this](const QString& question) {
    return QMessageBox::question(this, tr("Delete index"), question) == QMessageBox::Yes;
  };

  typing_pause_.setSingleShot(true);
  typing_pause_.setInterval(kTypingPauseMs);
  connect(&typing_pause_, &QTimer::timeout, this, &SearchWindow::StartSearch);
  // The list is still empty at this call, which makes it take the unchecked indexes from the
  // settings.
  RefreshIndexes();
  RestoreSettings();
  status_label_->setText(tr("Type a request: words, \"a phrase\", AND, OR, NOT, (), wild*"));
}

SearchWindow::~SearchWindow() {
  // Every running call ends at its next callback.
  ++generation_;
  ++preview_number_;
  job_worker_->Cancel();
  // All three are asked to quit before the first wait, so they wind down side by side. The waits
  // cannot be left out: the workers hold pointers to the counters in this object, and destroying a
  // QThread that still runs ends the program.
  search_thread_.quit();
  preview_thread_.quit();
  job_thread_.quit();
  search_thread_.wait();
  preview_thread_.wait();
  job_thread_.wait();
}

void SearchWindow::BuildWidgets() {
  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);

  auto* row = new QHBoxLayout();
  request_field_ = new QLineEdit(central);
  request_field_->setObjectName(QStringLiteral("request"));
  request_field_->setPlaceholderText(tr("Search the indexes"));
  request_field_->setClearButtonEnabled(true);
  // Lets eventFilter see Escape, Down and Return before the field handles them.
  request_field_->installEventFilter(this);
  recent_ = new QStringListModel(this);
  // Offers what recent_ holds, so RememberRequest changes the suggestions by setting that list
  // alone.
  auto* completer = new QCompleter(recent_, this);
  completer->setCaseSensitivity(Qt::CaseInsensitive);
  request_field_->setCompleter(completer);
  mode_box_ = new QComboBox(central);
  mode_box_->addItems({tr("Words"), tr("Prefix"), tr("Suffix"), tr("Substring")});
  mode_box_->setToolTip(tr("How each word of the request matches the words of the files"));
  types_field_ = new QLineEdit(central);
  types_field_->setPlaceholderText(tr("Types: *.txt *.html"));
  types_field_->setToolTip(tr("Only files whose names fit one of these patterns"));
  folder_field_ = new QLineEdit(central);
  folder_field_->setPlaceholderText(tr("In folder"));
  folder_field_->setToolTip(tr("Only files under this folder; with no index checked, the "
                               "folder's files are read without an index"));
  auto* browse = new QToolButton(central);
  browse->setText(QStringLiteral("…"));
  browse->setToolTip(tr("Choose the folder"));
  connect(browse, &QToolButton::clicked, this, &SearchWindow::ChooseFolder);
  row->addWidget(request_field_, 4);
  row->addWidget(mode_box_);
  row->addWidget(types_field_, 1);
  row->addWidget(folder_field_, 2);
  row->addWidget(browse);
  layout->addLayout(row);

  problem_label_ = new QLabel(central);
  problem_label_->setObjectName(QStringLiteral("problem"));
  problem_label_->setStyleSheet(QStringLiteral("color: #b00020;"));
  problem_label_->setVisible(false);
  layout->addWidget(problem_label_);

  auto* splitter = new QSplitter(Qt::Horizontal, central);
  QWidget* index_pane = BuildIndexPane(splitter);
  result_model_ = new ResultModel(this);
  // The view shows the proxy's rows, not the model's. A row taken from the view has to go through
  // mapToSource before it is used with result_model_.
  sorted_ = new QSortFilterProxyModel(this);
  sorted_->setSourceModel(result_model_);
  sorted_->setSortRole(ResultModel::kSortRole);
  result_view_ = new QTreeView(splitter);
  result_view_->setModel(sorted_);
  result_view_->setRootIsDecorated(false);
  // Spares the view from measuring each row, which counts when an answer has many files.
  result_view_->setUniformRowHeights(true);
  result_view_->setSortingEnabled(true);
  result_view_->sortByColumn(ResultModel::kHits, Qt::DescendingOrder);
  result_view_->setSelectionMode(QAbstractItemView::SingleSelection);
  // The menu consists of the actions that BuildActions adds to this view.
  result_view_->setContextMenuPolicy(Qt::ActionsContextMenu);
  result_view_->installEventFilter(this);
  result_view_->header()->setStretchLastSection(false);
  result_view_->header()->setSectionResizeMode(ResultModel::kFolder, QHeaderView::Stretch);
  // Fixed widths: fitting a column to its contents measures every row at
  // every batch, and would block the window for long answers.
  result_view_->header()->resizeSection(ResultModel::kName, 150);
  result_view_->header()->resizeSection(ResultModel::kHits, 50);
  result_view_->header()->resizeSection(ResultModel::kSize, 80);
  result_view_->header()->resizeSection(ResultModel::kModified, 130);
  preview_ = new QPlainTextEdit(splitter);
  preview_->setReadOnly(true);
  preview_->setLineWrapMode(QPlainTextEdit::NoWrap);
  preview_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  preview_->setPlaceholderText(tr("The matching lines of the selected file"));
  splitter->addWidget(index_pane);
  splitter->addWidget(result_view_);
  splitter->addWidget(preview_);
  splitter->setSizes({230, 470, 400});
  layout->addWidget(splitter, 1);
  setCentralWidget(central);

  status_label_ = new QLabel(this);
  status_label_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  statusBar()->addWidget(status_label_, 1);
  job_label_ = new QLabel(this);
  job_label_->setMaximumWidth(360);
  job_bar_ = new QProgressBar(this);
  job_bar_->setRange(0, 100);
  job_bar_->setMaximumWidth(160);
  job_cancel_ = new QPushButton(tr("Cancel"), this);
  // Called directly and not through a queued signal, which the busy job thread would not handle
  // until the job was over. Setting an atomic flag from here is allowed while the job runs.
  connect(job_cancel_, &QPushButton::clicked, this, [this] { job_worker_->Cancel(); });
  statusBar()->addPermanentWidget(job_label_);
  statusBar()->addPermanentWidget(job_bar_);
  statusBar()->addPermanentWidget(job_cancel_);
  // Shown by StartJob and hidden again by OnJobFinished.
  job_label_->hide();
  job_bar_->hide();
  job_cancel_->hide();

  // Keys, the clear button and SetRequest alike.
  connect(request_field_, &QLineEdit::textChanged, this, &SearchWindow::OnRequestEdited);
  connect(mode_box_, &QComboBox::currentIndexChanged, this, &SearchWindow::OnRequestEdited);
  // textEdited reports typing but not setText, so code that fills one of these two fields has to
  // call OnRequestEdited itself, as ChooseFolder does.
  connect(types_field_, &QLineEdit::textEdited, this, &SearchWindow::OnRequestEdited);
  connect(folder_field_, &QLineEdit::textEdited, this, &SearchWindow::OnRequestEdited);
  // This signal also comes when code sets an entry's text or data. Code that refills or relabels
  // the list therefore blocks the list's signals first, or it would set off a search.
  connect(index_list_, &QListWidget::itemChanged, this, &SearchWindow::OnRequestEdited);
  // The selection model comes with setModel, so this has to follow that call and would have to be
  // repeated if the view were given another model.
  connect(result_view_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          &SearchWindow::OnCurrentResultChanged);
  connect(result_view_, &QTreeView::activated, this, &SearchWindow::OpenCurrent);
}

QWidget* SearchWindow::BuildIndexPane(QWidget* parent) {
  auto* pane = new QWidget(parent);
  auto* layout = new QVBoxLayout(pane);
  layout->setContentsMargins(0, 0, 0, 0);
  index_list_ = new QListWidget(pane);
  index_list_->setToolTip(tr("The indexes searched"));
  index_list_->setWordWrap(true);  // an entry's figures wrap in a narrow pane
  layout->addWidget(index_list_, 1);
  auto* buttons = new QGridLayout();
  new_button_ = new QPushButton(tr("New…"), pane);
  update_button_ = new QPushButton(tr("Update"), pane);
  rebuild_button_ = new QPushButton(tr("Rebuild"), pane);
  delete_button_ = new QPushButton(tr("Delete"), pane);
  buttons->addWidget(new_button_, 0, 0);
  buttons->addWidget(update_button_, 0, 1);
  buttons->addWidget(rebuild_button_, 1, 0);
  buttons->addWidget(delete_button_, 1, 1);
  layout->addLayout(buttons);
  connect(new_button_, &QPushButton::clicked, this, &SearchWindow::NewIndexAsked);
  connect(update_button_, &QPushButton::clicked, this, [this] { JobOnSelected(JobKind::kUpdate); });
  connect(rebuild_button_, &QPushButton::clicked, this, [this] { JobOnSelected(JobKind::kRebuild); });
  connect(delete_button_, &QPushButton::clicked, this, [this] { JobOnSelected(JobKind::kDelete); });
  return pane;
}

// Empty when no entry is current, and also when the entry holds no name, as with one whose
// definition cannot be read.
QString SearchWindow::SelectedIndex() const {
  const QListWidgetItem* item = index_list_->currentItem();
  return item != nullptr ? item->data(kIndexNameRole).toString() : QString();
}

void SearchWindow::SetConfirm(std::function<bool(const QString&)> confirm) {
  confirm_ = std::move(confirm);
}

// Returns false and sends nothing while another job runs. The flag and the disabled buttons are
// set back in OnJobFinished, so the worker has to report an end for every job it is sent.
bool SearchWindow::StartJob(const IndexJob& job) {
  if (job_running_) return false;
  job_running_ = true;
  for (QPushButton* button : {new_button_, update_button_, rebuild_button_, delete_button_}) {
    button->setEnabled(false);
  }
  job_bar_->setValue(0);
  // A create has no short name yet, so its description is shown in that place.
  job_label_->setText(tr("%1 of %2…").arg(QLatin1String(JobName(job.kind)),
                                          job.kind == JobKind::kCreate ? job.index.description
                                                                        : job.name));
  job_label_->show();
  job_bar_->show();
  job_cancel_->show();
  emit RunJob(job);
  return true;
}

void SearchWindow::JobOnSelected(JobKind kind) {
  const QString name = SelectedIndex();
  if (name.isEmpty()) {
    status_label_->setText(tr("Select an index in the list first."));
    return;
  }
  // The question is put for a delete alone, and a refusal returns before any job is made.
  if (kind == JobKind::kDelete &&
      !confirm_(tr("Delete index %1 and its files? The files it indexed stay.").arg(name))) {
    return;
  }
  IndexJob job;
  job.kind = kind;
  job.name = name;
  StartJob(job);
}

void SearchWindow::NewIndexAsked() {
  NewIndexDialog dialog(this);
  if (dialog.exec() != QDialog::Accepted) return;
  IndexJob job;
  job.kind = JobKind::kCreate;
  // The dialog is closed but still exists, so its fields can be read until this method returns.
  job.index = dialog.Index();
  StartJob(job);
}

void SearchWindow::OnJobProgress(int percent, QString file) {
  job_bar_->setValue(percent);
  // A report without a file moves the bar and leaves the last file name standing.
  if (!file.isEmpty()) {
    // Cut in the middle to the label's maximum width, which keeps the start of the path and the
    // file name in view; the tooltip has the full path.
    job_label_->setText(QFontMetrics(job_label_->font())
                            .elidedText(file, Qt::ElideMiddle, job_label_->maximumWidth()));
    job_label_->setToolTip(file);
  }
}

// Ends a job whatever its result, so the buttons come back after a failure or a cancel too.
void SearchWindow::OnJobFinished(IndexJob job, QString name, int result) {
  job_running_ = false;
  for (QPushButton* button : {new_button_, update_button_, rebuild_button_, delete_button_}) {
    button->setEnabled(true);
  }
  job_label_->hide();
  job_bar_->hide();
  job_cancel_->hide();
  status_label_->setText(JobResultText(job, name, result));
  // A rebuilt index is whole again, a deleted one is gone.
  if (result == CINDEXERR_OK && job.kind != JobKind::kUpdate) damaged_.remove(name);
  // Comes after damaged_ is corrected, because the refill has ShowIndexItem read it for each
  // entry. It also brings in a created index, drops a deleted one and renews the figures.
  RefreshIndexes();
  emit JobFinished(job, name, result);
}

void SearchWindow::BuildActions() {
  auto add = [this](QWidget* on, const QString& text, QList<QKeySequence> keys, auto slot) {
    auto* action = new QAction(text, on);
    action->setShortcuts(keys);
    // An action on the window answers its keys anywhere in it; one on the result list answers them
    // only while the list or a child of it has the focus.
    action->setShortcutContext(on == this ? Qt::WindowShortcut : Qt::WidgetWithChildrenShortcut);
    connect(action, &QAction::triggered, this, slot);
    on->addAction(action);
    return action;
  };
  add(this, tr("Search field"), {QKeySequence(Qt::CTRL | Qt::Key_L), QKeySequence(Qt::CTRL | Qt::Key_F)},
      [this] {
        request_field_->setFocus();
        request_field_->selectAll();
      });
  add(this, tr("Next match"), {QKeySequence(Qt::Key_F3), QKeySequence(Qt::CTRL | Qt::Key_N)},
      &SearchWindow::NextMatch);
  add(this, tr("Previous match"),
      {QKeySequence(Qt::SHIFT | Qt::Key_F3), QKeySequence(Qt::CTRL | Qt::Key_P)},
      &SearchWindow::PreviousMatch);
  add(this, tr("Update the index list"), {QKeySequence(Qt::Key_F5)}, &SearchWindow::RefreshIndexes);
  // Has no key of its own: Return on the list is handled in eventFilter, which calls the same
  // method.
  add(result_view_, tr("Open"), {}, &SearchWindow::OpenCurrent);
  add(result_view_, tr("Open containing folder"), {QKeySequence(Qt::CTRL | Qt::Key_D)},
      &SearchWindow::OpenCurrentFolder);
  add(result_view_, tr("Copy path"), {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C)},
      &SearchWindow::CopyCurrentPath);
}

// Returning true uses the key up, so the watched widget does not see it; whatever is not handled
// goes on to the base class.
bool SearchWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return QMainWindow::eventFilter(watched, event);
  auto* key = static_cast<QKeyEvent*>(event);
  if (watched == request_field_) {
    if (key->key() == Qt::Key_Escape) {
      request_field_->clear();
      return true;
    }
    // Leads from the field into the list once there are rows. A current result is kept; without
    // one the first row in sorted order is taken. With an empty list the key is left to the field.
    if ((key->key() == Qt::Key_Down || key->key() == Qt::Key_Return ||
         key->key() == Qt::Key_Enter) && sorted_->rowCount() > 0) {
      result_view_->setFocus();
      if (!result_view_->currentIndex().isValid()) {
        result_view_->setCurrentIndex(sorted_->index(0, 0));
      }
      return true;
    }
  } else if (watched == result_view_ &&
             (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
    OpenCurrent();
    return true;
  }
  return QMainWindow::eventFilter(watched, event);
}

// Setting the text raises textChanged, so the request takes the same way as typing and is searched
// after the pause, not at once.
void SearchWindow::SetRequest(const QString& request) {
  request_field_->setText(request);
}

void SearchWindow::SetOpener(std::function<bool(const QUrl&)> opener) { opener_ = std::move(opener); }

QString SearchWindow::StatusText() const { return status_label_->text(); }

// Fills the list again from ReadIndexes while keeping the user's checks and the selection, both
// matched by short name. Runs at the start, on F5 and after every job.
void SearchWindow::RefreshIndexes() {
  // The indexes left out stay left out: as the list shows them, or at
  // the start as the last session left them.
  QStringList left_out;
  for (int row = 0; row < index_list_->count(); ++row) {
    const QListWidgetItem* item = index_list_->item(row);
    // The line for an unreadable definition and the one for an empty list have no check box, so
    // they do not count as left out by the user.
    if ((item->flags() & Qt::ItemIsUserCheckable) && item->checkState() == Qt::Unchecked) {
      left_out << item->data(kIndexNameRole).toString();
    }
  }
  if (index_list_->count() == 0) {
    left_out = QSettings().value(QStringLiteral("unchecked")).toStringList();
  }
  const QString selected = SelectedIndex();
  // Without this, each entry filled in below would raise itemChanged and so stop the running
  // search and plan another.
  QSignalBlocker quiet(index_list_);
  index_list_->clear();
  for (const IndexEntry& entry : ReadIndexes()) {
    const QString name = QString::fromStdString(entry.choice.name);
    auto* item = new QListWidgetItem(index_list_);
    if (!entry.readable) {
      item->setText(tr("%1 (its definition cannot be read)").arg(name));
      // Neither checkable nor selectable, and no name is stored, so such an index takes part in no
      // search and no job.
      item->setFlags(Qt::ItemIsEnabled);
      continue;
    }
    item->setToolTip(tr("%1\nLast update: %2\n%3").arg(name, entry.last_update, entry.folders));
    item->setData(kIndexNameRole, name);
    item->setData(kIndexTitleRole, entry.description.isEmpty() ? name : entry.description);
    item->setData(kIndexFiguresRole, FiguresText(entry));
    // The name, title and figures have to be stored before this call, which makes the entry's text
    // from them.
    ShowIndexItem(item);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
    // An index not known as left out starts checked, so a newly created one is searched without
    // further action.
    item->setCheckState(left_out.contains(name) ? Qt::Unchecked : Qt::Checked);
    if (name == selected) index_list_->setCurrentItem(item);
  }
  if (index_list_->count() == 0) {
    auto* item = new QListWidgetItem(tr("No indexes yet (idx create)"), index_list_);
    item->setFlags(Qt::NoItemFlags);
  }
}

// Makes the text anew from the stored parts, so the damage note is not added twice when this is
// called again.
void SearchWindow::ShowIndexItem(QListWidgetItem* item) const {
  QString figures = item->data(kIndexFiguresRole).toString();
  if (damaged_.contains(item->data(kIndexNameRole).toString())) figures += tr(" · damaged");
  item->setText(item->data(kIndexTitleRole).toString() + QLatin1Char('\n') + figures);
}

// Brings damaged_ up to date after a search that used indexes. With "a" and "b" marked and "a"
// alone checked, a search that skips nothing clears "a" and keeps "b", about which it learned
// nothing.
void SearchWindow::NoteDamagedIndexes(const SearchSummary& summary) {
  // The indexes this search read answer for themselves afresh: the
  // checked ones, as a change of the checks starts a new search.
  QSet<QString> damaged = damaged_;
  for (int row = 0; row < index_list_->count(); ++row) {
    const QListWidgetItem* item = index_list_->item(row);
    if (item->checkState() == Qt::Checked) damaged.remove(item->data(kIndexNameRole).toString());
  }
  for (const SkippedIndex& index : summary.skipped) {
    // A busy index was left out for being in use, which tells nothing about damage.
    if (index.result != CINDEXERR_INDEX_BUSY) damaged.insert(index.name);
  }
  // The usual case, in which no entry has to be relabelled.
  if (damaged == damaged_) return;
  damaged_ = damaged;
  QSignalBlocker quiet(index_list_);
  for (int row = 0; row < index_list_->count(); ++row) {
    QListWidgetItem* item = index_list_->item(row);
    if (item->flags() & Qt::ItemIsUserCheckable) ShowIndexItem(item);
  }
}

void SearchWindow::OnRequestEdited() {
  // The running search is of no use any more: stop it now, search anew
  // once typing pauses.
  ++generation_;
  // Starting a running timer begins its time again, so several letters typed quickly lead to one
  // search after the last of them.
  typing_pause_.start();
}

// Fills *job from the fields and returns an empty string, or returns the first problem found, in
// which case the job is incomplete and must not be sent.
QString SearchWindow::PlanSearch(SearchJob* job) const {
  const QString given = request_field_->text();
  const std::string request = given.trimmed().toStdString();
  // Checked before the match mode is applied, so the words and positions in the message are those
  // of the user's own text.
  const std::string problem = RequestProblem(request);
  if (!problem.empty()) return QString::fromStdString(problem);
  // The box has index -1 when nothing is selected, as after a stored mode outside its entries; max
  // turns that into the first mode.
  job->request = idx::ApplyMatchMode(request, kModes[std::max(0, mode_box_->currentIndex())]);
  // Measured after the match mode, which can make the request longer than what was typed.
  if (job->request.size() > idx::kMaxRequest) {
    return tr("the request takes %1 characters with its match mode; at most %2 fit")
        .arg(job->request.size()).arg(idx::kMaxRequest);
  }
  CFILESTR types;
  const QStringList patterns = Patterns(types_field_->text());
  for (const QString& pattern : patterns) {
    const std::string text = pattern.toUtf8().toStdString();
    if (!idx::IsUsablePattern(text)) {
      return tr("the type %1 is a name pattern: it cannot hold '/', '|', '\"' or a control "
                "character").arg(pattern);
    }
    if (!types.AppendFileSpec(text.c_str(), 0)) {
      return tr("the type %1 cannot be used").arg(pattern);
    }
  }
  if (idx::FilterLength(types) > idx::kMaxFilter) return tr("the types are too long for one search");
  CFILESTR folders;
  const QString folder = folder_field_->text().trimmed();
  if (!folder.isEmpty()) {
    const QFileInfo info(folder);
    if (!info.isDir()) return tr("the folder %1 does not exist").arg(folder);
    // Made absolute, as a relative folder would depend on the program's working directory.
    if (!folders.AppendSingleFileSpec(info.absoluteFilePath().toUtf8().constData(),
                                      kFileSpecSubfolders)) {
      return tr("the folder %1 cannot be searched").arg(folder);
    }
  }
  job->restricted = !patterns.isEmpty() || !folder.isEmpty();
  job->type_set = static_cast<const char*>(types);
  job->location_set = static_cast<const char*>(folders);
  // Read again for each search, so the sensitivity and the time of the last update are current. An
  // index is taken when it is still there and also checked in the list; one deleted since the list
  // was filled drops out here.
  for (const IndexEntry& entry : ReadIndexes()) {
    for (int row = 0; row < index_list_->count(); ++row) {
      const QListWidgetItem* item = index_list_->item(row);
      if (item->checkState() == Qt::Checked &&
          item->data(kIndexNameRole).toString().toStdString() == entry.choice.name) {
        job->indexes.push_back(entry.choice);
      }
    }
  }
  // With a folder given, an empty index list is a valid job: the folder's files are then read
  // without an index.
  if (job->indexes.empty() && folder.isEmpty()) {
    return tr("check an index at the left, or give a folder to search without an index");
  }
  return QString();
}

void SearchWindow::ShowProblem(const QString& problem) {
  problem_label_->setText(problem);
  problem_label_->setVisible(!problem.isEmpty());
}

// Drops what the last request showed and sends the new one, if the fields allow it. The old
// results go even when the new request has a problem, so the list does not show files for another
// request.
void SearchWindow::StartSearch() {
  typing_pause_.stop();
  // Raised again although an edit has already done so: the new number marks this run, and batches
  // of the last one still waiting in the event queue no longer match it.
  const uint64_t generation = ++generation_;
  result_model_->Clear();
  preview_->clear();
  shown_preview_ = PreviewText();
  current_match_ = -1;
  // An emptied field is no problem to report; the raised number and the cleared list are all it
  // needs.
  if (request_field_->text().trimmed().isEmpty()) {
    ShowProblem(QString());
    status_label_->clear();
    return;
  }
  SearchJob job;
  job.generation = generation;
  const QString problem = PlanSearch(&job);
  ShowProblem(problem);
  if (!problem.isEmpty()) {
    status_label_->clear();
    return;
  }
  // Kept for the previews, which have to look for the request that gave the list, with its match
  // mode, and not for what the field holds by then.
  running_request_ = job.request;
  status_label_->setText(tr("Searching…"));
  emit SearchStarted();
  emit RunSearch(job);
}

void SearchWindow::OnFilesFound(quint64 generation, QVector<FoundResult> files) {
  // A batch can be waiting in the event queue when a newer request begins; it must not be added to
  // that request's list.
  if (generation != generation_.load()) return;
  const bool first = result_model_->rowCount() == 0;
  result_model_->Add(files);
  status_label_->setText(tr("Searching… %1 so far").arg(Count(result_model_->rowCount(), "file", "files")));
  // Selects the top row of the first batch, which also loads its preview. Later batches may sort
  // above it, but the selection stays with the file.
  if (first && !result_view_->currentIndex().isValid()) {
    result_view_->setCurrentIndex(sorted_->index(0, 0));
  }
}

void SearchWindow::OnSearchFinished(SearchSummary summary) {
  // A run that was overtaken changes nothing in the window, yet its end is still announced, so
  // listeners get a SearchFinished for every summary that arrives.
  if (summary.generation != generation_.load() || summary.cancelled) {
    emit SearchFinished(summary);
    return;
  }
  // This result is shown as a fault of the request, under the field; the other failures go to the
  // status line.
  if (summary.failure == CINDEXERR_ENGINE_7) {
    ShowProblem(tr("the request is not valid: check its quotes, parentheses and AND/OR/NOT"));
    status_label_->clear();
  } else if (summary.failure != CINDEXERR_OK) {
    status_label_->setText(FailureText(summary.failure));
  } else {
    QStringList parts;
    parts << Count(summary.files, "file", "files") + QStringLiteral(", ") +
                 Count(summary.hits, "hit", "hits") + tr(" in %1 ms").arg(summary.milliseconds);
    if (summary.without_index) parts << tr("no index was used: the folder's files were read");
    // Counted from the merged list, so a file found by several indexes counts once.
    const int changed = result_model_->ChangedCount();
    if (changed > 0) {
      parts << tr("%1 changed since their index's last update (marked): update it")
                   .arg(changed);
    }
    for (const StaleIndex& index : summary.stale) {
      parts << tr("%1 found by index %2 gone since its last update: update it (idx update %2)")
                   .arg(Count(index.files, "file", "files"), index.name);
    }
    for (const SkippedIndex& index : summary.skipped) parts << SkipText(index);
    status_label_->setText(parts.join(QStringLiteral(" · ")));
    // A search without an index read none of them and so says nothing about their state.
    if (!summary.without_index) NoteDamagedIndexes(summary);
    // Requests that found nothing are not offered again. The field's text is stored, not the form
    // with the match mode applied.
    if (summary.files > 0) RememberRequest(request_field_->text().trimmed());
  }
  emit SearchFinished(summary);
}

// Empty when no row is current, which the methods that open or copy take as nothing to do.
QString SearchWindow::CurrentPath() const {
  return result_view_->currentIndex().data(ResultModel::kPathRole).toString();
}

void SearchWindow::OnCurrentResultChanged() {
  const QModelIndex current = sorted_->mapToSource(result_view_->currentIndex());
  // Raised before the check below, so losing the current row also makes a preview still on its way
  // out of date.
  const uint64_t number = ++preview_number_;
  if (!current.isValid()) return;
  const FoundResult& file = result_model_->At(current.row());
  // The file's own sensitivity is passed on because results of indexes with different settings can
  // stand in one list.
  emit ReadPreview(number, file.path, QByteArray::fromStdString(running_request_),
                   file.sensitivity);
}

void SearchWindow::OnPreviewReady(quint64 number, QString path, bool readable, PreviewText preview) {
  // Moving quickly through the list asks for many previews; the last one asked for is the one
  // shown.
  if (number != preview_number_.load()) return;
  shown_preview_ = preview;
  current_match_ = -1;
  if (!readable) {
    preview_->setPlainText(tr("The text of %1 cannot be read.").arg(path));
    // Emptied so that the match keys find no marks and do not move about in the message.
    shown_preview_ = PreviewText();
  } else {
    // The text goes in before the marks, as their cursors need the positions of the new document.
    preview_->setPlainText(preview.text);
    QList<QTextEdit::ExtraSelection> marks;
    for (const auto& mark : preview.marks) {
      QTextEdit::ExtraSelection selection;
      selection.cursor = QTextCursor(preview_->document());
      selection.cursor.setPosition(mark.first);
      // The second position moves the cursor and leaves its anchor, so a mark of 8 and 11 covers
      // the characters 8 to 10.
      selection.cursor.setPosition(mark.second, QTextCursor::KeepAnchor);
      selection.format.setBackground(QColor(0xff, 0xe0, 0x66));
      selection.format.setFontWeight(QFont::Bold);
      marks.push_back(selection);
    }
    preview_->setExtraSelections(marks);
    if (!preview.marks.isEmpty()) ShowMatch(0);
  }
  emit PreviewShown(path);
}

void SearchWindow::ShowMatch(int match) {
  if (shown_preview_.marks.isEmpty()) return;
  const int count = static_cast<int>(shown_preview_.marks.size());
  // Wraps round at both ends. The remainder of a negative number is negative in C++, so count is
  // added: with 3 matches, -1 gives 2, the last, and 3 gives 0, the first.
  current_match_ = (match % count + count) % count;
  const auto& mark = shown_preview_.marks[current_match_];
  QTextCursor cursor(preview_->document());
  cursor.setPosition(mark.first);
  cursor.setPosition(mark.second, QTextCursor::KeepAnchor);
  preview_->setTextCursor(cursor);
  preview_->centerCursor();
}

// Before any match was shown current_match_ is -1, so this goes to the first.
void SearchWindow::NextMatch() { ShowMatch(current_match_ + 1); }

// From -1 a plain step back would be -2, the last but one; -1 is passed on instead, which wraps to
// the last match.
void SearchWindow::PreviousMatch() { ShowMatch(current_match_ < 0 ? -1 : current_match_ - 1); }

void SearchWindow::OpenCurrent() {
  const QString path = CurrentPath();
  if (path.isEmpty()) return;
  // opener_ is the desktop's own unless SetOpener replaced it; false means nothing took the file.
  if (!opener_(QUrl::fromLocalFile(path))) {
    status_label_->setText(tr("No program opens %1.").arg(path));
  }
}

void SearchWindow::OpenCurrentFolder() {
  const QString path = CurrentPath();
  if (path.isEmpty()) return;
  if (!opener_(QUrl::fromLocalFile(QFileInfo(path).absolutePath()))) {
    status_label_->setText(tr("No program opens the folder of %1.").arg(path));
  }
}

void SearchWindow::CopyCurrentPath() {
  const QString path = CurrentPath();
  if (!path.isEmpty()) QApplication::clipboard()->setText(path);
}

void SearchWindow::ChooseFolder() {
  const QString folder = QFileDialog::getExistingDirectory(this, tr("Search in folder"),
                                                           folder_field_->text());
  if (folder.isEmpty()) return;
  folder_field_->setText(folder);
  // setText does not raise textEdited, so the new folder would otherwise not start a search.
  OnRequestEdited();
}

// Moves a repeated request to the front instead of listing it twice: "b" added to "a", "b", "c"
// gives "b", "a", "c". The oldest drop off the end.
void SearchWindow::RememberRequest(const QString& request) {
  QStringList requests = recent_->stringList();
  requests.removeAll(request);
  requests.prepend(request);
  while (requests.size() > kRecentRequests) requests.removeLast();
  recent_->setStringList(requests);
}

void SearchWindow::RestoreSettings() {
  QSettings settings;
  // Cut to the limit here too, as the stored list may be longer than the number now kept.
  recent_->setStringList(settings.value(QStringLiteral("requests")).toStringList().mid(0, kRecentRequests));
  restoreGeometry(settings.value(QStringLiteral("geometry")).toByteArray());
  mode_box_->setCurrentIndex(settings.value(QStringLiteral("mode"), 0).toInt());
}

// Writes the keys that RestoreSettings reads, and "unchecked", which RefreshIndexes reads when it
// first fills the list.
void SearchWindow::SaveSettings() const {
  QSettings settings;
  settings.setValue(QStringLiteral("geometry"), saveGeometry());
  settings.setValue(QStringLiteral("mode"), mode_box_->currentIndex());
  settings.setValue(QStringLiteral("requests"), recent_->stringList());
  QStringList left_out;
  for (int row = 0; row < index_list_->count(); ++row) {
    const QListWidgetItem* item = index_list_->item(row);
    // Indexes are stored as left out and not as chosen, so one made between two sessions comes up
    // checked.
    if ((item->flags() & Qt::ItemIsUserCheckable) && item->checkState() == Qt::Unchecked) {
      left_out << item->data(kIndexNameRole).toString();
    }
  }
  settings.setValue(QStringLiteral("unchecked"), left_out);
}

void SearchWindow::closeEvent(QCloseEvent* event) {
  // Saved on closing, while the widgets it reads still exist and before the base class handles the
  // event.
  SaveSettings();
  QMainWindow::closeEvent(event);
}

}  // namespace search_window
