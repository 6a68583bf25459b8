// The found files of the current request as the result list shows them:
// name, folder, hits, size and modified time, each file once (the most
// hits any index gave it). Files changed since their index's last update
// are marked. Sorting goes through a proxy on kSortRole. Window thread only.
#ifndef SEARCH_WINDOW_RESULT_MODEL_H_
#define SEARCH_WINDOW_RESULT_MODEL_H_

#include <QAbstractTableModel>
#include <QHash>
#include <QVector>

#include "search_job.h"

namespace search_window {

class ResultModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum Column { kName, kFolder, kHits, kSize, kModified, kColumnCount };
  // The value a column sorts by (numbers and times, not their text).
  static constexpr int kSortRole = Qt::UserRole;
  static constexpr int kPathRole = Qt::UserRole + 1;

  using QAbstractTableModel::QAbstractTableModel;

  void Clear();
  // Adds each file, or raises the hits of one already listed.
  void Add(const QVector<FoundResult>& files);
  const FoundResult& At(int row) const { return files_[row]; }
  int ChangedCount() const;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  QVector<FoundResult> files_;
  QHash<QString, int> rows_;  // path to row
};

}  // namespace search_window

#endif  // SEARCH_WINDOW_RESULT_MODEL_H_
