// The indexes the registry lists, as the window offers them for searching:
// read afresh on each call, in registry order. An entry that cannot be read
// is listed with that said, so one damaged entry never hides the others.
// Window thread.
#ifndef SEARCH_WINDOW_INDEX_CATALOG_H_
#define SEARCH_WINDOW_INDEX_CATALOG_H_

#include <QString>
#include <QVector>

#include "search_job.h"

namespace search_window {

struct IndexEntry {
  bool readable = false;
  QString description;
  QString last_update;  // "2026-12-24 18:30", or "never"
  QString folders;      // its locations, one a line
  IndexChoice choice;   // name, sensitivity and the end of its last update
};

QVector<IndexEntry> ReadIndexes();

}  // namespace search_window

#endif  // SEARCH_WINDOW_INDEX_CATALOG_H_
