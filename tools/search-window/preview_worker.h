// The window's preview thread: reads a found file's text as the engine
// reads it (every format the engine takes) through an index handle of its
// own and picks the lines where the request matches, so a large document
// never holds up the window. A request for a preview that is no longer the
// window's latest is dropped before it is read.
#ifndef SEARCH_WINDOW_PREVIEW_WORKER_H_
#define SEARCH_WINDOW_PREVIEW_WORKER_H_

#include <QObject>
#include <QString>
#include <atomic>
#include <memory>
#include <string>

#include "idxlib/cindex.h"
#include "preview_text.h"

namespace search_window {

class PreviewWorker : public QObject {
  Q_OBJECT

 public:
  // `current` is the window's latest preview number; it outlives the worker.
  explicit PreviewWorker(const std::atomic<uint64_t>* current);
  ~PreviewWorker() override;

 public slots:
  // Emits Ready once for a preview still wanted when its turn comes.
  void Read(quint64 number, QString path, QByteArray request, long sensitivity);

 signals:
  // `readable` is false when the file's text could not be had.
  void Ready(quint64 number, QString path, bool readable, search_window::PreviewText preview);

 private:
  const std::atomic<uint64_t>* current_;
  std::unique_ptr<CINDEX> index_;
};

}  // namespace search_window

Q_DECLARE_METATYPE(search_window::PreviewText)

#endif  // SEARCH_WINDOW_PREVIEW_WORKER_H_
