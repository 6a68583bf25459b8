/*
 * Keeps the found files in a flat table and tells the attached views of each change. Batches come
 * in through Add, which merges entries of the same path by their hits; Clear empties the table for
 * the next request. rows_ maps a path to its row in files_, and this stays true because rows are
 * appended or all cleared, never removed or moved singly. Sorting is left to a proxy, for which
 * data gives raw values beside the shown ones.
 */
#include "result_model.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QLocale>

namespace search_window {
namespace {

QString SizeText(qint64 size) {
  // A negative size means unknown and shows as an empty cell.
  return size < 0 ? QString() : QLocale().formattedDataSize(size, 1, QLocale::DataSizeTraditionalFormat);
}

}  // namespace

void ResultModel::Clear() {
  beginResetModel();
  files_.clear();
  rows_.clear();
  endResetModel();
}

// Works in three steps: better entries replace listed ones in place, new paths are made unique
// within the batch, and the remainder is appended in one insertion.
void ResultModel::Add(const QVector<FoundResult>& files) {
  QVector<FoundResult> fresh;
  for (const FoundResult& file : files) {
    auto known = rows_.constFind(file.path);
    if (known == rows_.cend()) {
      fresh.push_back(file);
      continue;
    }
    // With equal hits the entry already listed stays. A better one replaces the whole record, so
    // its index, sensitivity and changed mark come along with the hits.
    if (file.hits > files_[*known].hits) {
      files_[*known] = file;
      emit dataChanged(index(*known, 0), index(*known, kColumnCount - 1));
    }
  }
  // Needed before the insertion below, which would otherwise announce a range whose last row lies
  // before its first.
  if (fresh.isEmpty()) return;
  // Two entries of one path within the batch: the later one had more hits.
  QHash<QString, int> in_batch;
  QVector<FoundResult> unique;
  for (const FoundResult& file : fresh) {
    auto seen = in_batch.constFind(file.path);
    if (seen == in_batch.cend()) {
      in_batch.insert(file.path, static_cast<int>(unique.size()));
      unique.push_back(file);
    } else if (file.hits > unique[*seen].hits) {
      unique[*seen] = file;
    }
  }
  const int first = static_cast<int>(files_.size());
  // The range is inclusive: with 5 rows listed and 3 new ones it is 5 to 7. It must be announced
  // before files_ grows.
  beginInsertRows(QModelIndex(), first, first + static_cast<int>(unique.size()) - 1);
  for (const FoundResult& file : unique) {
    // The size before the push is the row this file gets.
    rows_.insert(file.path, static_cast<int>(files_.size()));
    files_.push_back(file);
  }
  endInsertRows();
}

int ResultModel::ChangedCount() const {
  int count = 0;
  for (const FoundResult& file : files_) count += file.changed ? 1 : 0;
  return count;
}

int ResultModel::rowCount(const QModelIndex& parent) const {
  // Rows have no children, so a valid parent has none to count.
  return parent.isValid() ? 0 : static_cast<int>(files_.size());
}

int ResultModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumnCount;
}

QVariant ResultModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= files_.size()) return QVariant();
  const FoundResult& file = files_[index.row()];
  if (role == kPathRole) return file.path;
  if (role == Qt::DisplayRole || role == kSortRole) {
    switch (index.column()) {
      case kName:
        // The suffix is for display; under kSortRole the bare name is returned, so a mark does not
        // change the order.
        if (role == Qt::DisplayRole && file.changed) return file.name + tr(" (changed)");
        return file.name;
      case kFolder:
        return file.folder;
      case kHits:
        return static_cast<qlonglong>(file.hits);
      case kSize:
        // Sorting uses the byte count, so 900 bytes come before 2 KB; an unknown size, -1, comes
        // before an empty file.
        return role == kSortRole ? QVariant(file.size) : QVariant(SizeText(file.size));
      case kModified:
        if (role == kSortRole) return file.modified;
        return QLocale().toString(file.modified, QLocale::ShortFormat);
    }
  }
  if (role == Qt::TextAlignmentRole && (index.column() == kHits || index.column() == kSize)) {
    return QVariant(Qt::AlignRight | Qt::AlignVCenter);
  }
  if (role == Qt::ToolTipRole) {
    QString tip = file.path;
    if (file.changed) {
      tip += tr("\nChanged since the last update of index %1: its hits and lines may be out "
                "of date.").arg(file.index);
    }
    return tip;
  }
  if (file.changed && role == Qt::ForegroundRole) return QBrush(QColor(0xb0, 0x5a, 0x00));
  if (file.changed && role == Qt::FontRole && index.column() == kName) {
    QFont font;
    font.setItalic(true);
    return font;
  }
  return QVariant();
}

QVariant ResultModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return QVariant();
  switch (section) {
    case kName: return tr("Name");
    case kFolder: return tr("Folder");
    case kHits: return tr("Hits");
    case kSize: return tr("Size");
    case kModified: return tr("Modified");
  }
  return QVariant();
}

}  // namespace search_window
