/*
 * Answers preview requests in the order they arrive, dropping those whose number is out of date
 * and passing the lines of the others through BuildPreview.
 */
#include "preview_worker.h"

namespace search_window {
namespace {

// Lines around each matching line, and matching lines at most.
constexpr size_t kContextLines = 2;
constexpr size_t kMatchingLines = 500;

}  // namespace

PreviewWorker::PreviewWorker(const std::atomic<uint64_t>* current) : current_(current) {}

PreviewWorker::~PreviewWorker() = default;

void PreviewWorker::Read(quint64 number, QString path, QByteArray request, long sensitivity) {
  if (current_->load() != number) return;
  // Made at the first read, so the handle is created on the worker's thread and kept for later
  // reads.
  if (!index_) index_ = std::make_unique<CINDEX>();
  idx::ResultLines lines = idx::ReadResultLines(*index_, path.toStdString(), request.toStdString(),
                                                sensitivity, kContextLines, kMatchingLines);
  emit Ready(number, path, lines.read, BuildPreview(lines));
}

}  // namespace search_window
