/*
 * Runs one index job at a time, to create, update, rebuild or delete, and reports it by signals.
 * Run resets the cancel flag and the report timer, passes the job to a CINDEX object and emits
 * Finished with the result. During the job the library calls back into the two static functions,
 * which find the worker through their pointer argument and answer 0 to stop once cancel_ is set.
 */
#include "index_job_worker.h"

#include "idxlib/idxlib_c.h"

namespace search_window {
namespace {

// Progress reaches the window at most this often; the last report of a
// stage may be skipped, the job's end is always reported.
constexpr qint64 kReportMilliseconds = 50;

struct DefinitionDeleter {
  void operator()(CIDXDEF* definition) const { INDEXDEF_Delete(definition); }
};
using Definition = std::unique_ptr<CIDXDEF, DefinitionDeleter>;

}  // namespace

IndexJobWorker::IndexJobWorker() = default;

IndexJobWorker::~IndexJobWorker() = default;

void IndexJobWorker::SetProgressHook(std::function<void()> hook) { progress_hook_ = std::move(hook); }

// The hook runs on every call, before the time limit on reports is looked at. A null status still
// gets the cancel answer.
int IndexJobWorker::OnIndexProgress(_CINDEX_IPROGRESS_CBDATA* status, void* worker) {
  auto* self = static_cast<IndexJobWorker*>(worker);
  if (self->progress_hook_) self->progress_hook_();
  if (status != nullptr && self->since_report_.elapsed() >= kReportMilliseconds) {
    self->since_report_.restart();
    QString file;
    if (status->fileName != nullptr && status->fileName[0] != '\0') {
      file = QString::fromUtf8(status->fileLocation != nullptr ? status->fileLocation : "");
      // Adds the slash only where it is missing: "/a" and "/a/" both give "/a/b" for file "b".
      if (!file.isEmpty() && !file.endsWith(QLatin1Char('/'))) file += QLatin1Char('/');
      file += QString::fromUtf8(status->fileName);
    }
    emit self->Progress(static_cast<int>(std::min<uint32_t>(status->percentDone, 100)), file);
  }
  return self->cancel_ ? 0 : 1;
}

// Lets a cancel take effect between progress reports too.
int IndexJobWorker::OnIdle(void* worker) {
  return static_cast<IndexJobWorker*>(worker)->cancel_ ? 0 : 1;
}

// The name is handed out as soon as the definition is set up, so the caller has it even if a later
// step fails. Any refused pattern or folder ends the job before an index is made.
CINDEXERR IndexJobWorker::Create(const NewIndex& index, QString* name) {
  Definition definition(INDEXDEF_New());
  if (!definition ||
      !INDEXDEF_SetUp(definition.get(), index.description.toUtf8().constData(), nullptr)) {
    return CINDEXERR_FAILED;
  }
  *name = QString::fromUtf8(INDEXDEF_GetShortIndexName(definition.get()));
  // No types given means every file.
  const QStringList types = index.types.isEmpty() ? QStringList{QStringLiteral("*.*")} : index.types;
  for (const QString& pattern : types) {
    if (!INDEXDEF_AddFileType(definition.get(), pattern.toUtf8().constData(), 0)) {
      return CINDEXERR_FAILED;
    }
  }
  for (const QString& pattern : index.excluded) {
    if (!INDEXDEF_AddFileType(definition.get(), pattern.toUtf8().constData(), 2)) {
      return CINDEXERR_FAILED;
    }
  }
  // Flags 2 | 8: a folder name pattern left out.
  for (const QString& pattern : index.excluded_folders) {
    if (!INDEXDEF_AddFileType(definition.get(), pattern.toUtf8().constData(), 10)) {
      return CINDEXERR_FAILED;
    }
  }
  for (const QString& folder : index.folders) {
    if (!INDEXDEF_AddFileLocation(definition.get(), folder.toUtf8().constData(),
                                  index.subfolders ? 1 : 0)) {
      return CINDEXERR_FAILED;
    }
  }
  // Case adds 2 and accents 1, so both together give 3.
  INDEXDEF_SetOptions(definition.get(),
                      (index.case_sensitive ? 2 : 0) | (index.accent_sensitive ? 1 : 0), 1);
  return index_->CreateIndexFile(*definition);
}

CINDEXERR IndexJobWorker::OnDefinition(JobKind kind, const QString& name) {
  // Deleting needs only the name, so the definition is not read.
  if (kind == JobKind::kDelete) return index_->DeleteIndexFile(name.toUtf8().constData());
  CIDXDEF definition;
  if (!definition.Reg_ReadDefinition(name.toUtf8().constData())) return CINDEXERR_FAILED;
  return kind == JobKind::kUpdate ? index_->UpdateIndexFile(definition)
                                  : index_->RebuildIndexFile(definition);
}

void IndexJobWorker::Run(IndexJob job) {
  // Made on the first job and kept for the later ones; the callbacks are set once and hold `this`.
  if (!index_) {
    index_ = std::make_unique<CINDEX>();
    index_->SetCallbacks(OnIndexProgress, this, nullptr, nullptr, nullptr, nullptr, OnIdle, this);
  }
  // Clears a cancel meant for the previous job.
  cancel_ = false;
  since_report_.start();
  // Create replaces this with the new index's name; the other kinds report the name they were
  // given.
  QString name = job.name;
  CINDEXERR result = CINDEXERR_FAILED;
  if (index_->IsValid()) {
    result = job.kind == JobKind::kCreate ? Create(job.index, &name) : OnDefinition(job.kind, name);
  }
  // Reached on every path, with CINDEXERR_FAILED when the index object is not valid.
  emit Finished(job, name, static_cast<int>(result));
}

}  // namespace search_window
