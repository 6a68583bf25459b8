// The indexes the registry lists, as the window offers them for searching:
// read afresh on each call, in registry order. An entry that cannot be read
// is listed with that said, so one damaged entry never hides the others.
// Window thread.
#ifndef SEARCH_WINDOW_INDEX_CATALOG_H_
#define SEARCH_WINDOW_INDEX_CATALOG_H_

#include <QString>
#include <QVector>
#include <string>

#include "search_job.h"

namespace search_window {

struct IndexEntry {
  bool readable = false;
  QString description;
  QString last_update;  // "2026-12-24 18:30", or "never"
  QString folders;      // its locations, one a line
  IndexChoice choice;   // name, sensitivity and the end of its last update
  // As idx list gives them: the files its last job left in it (known only
  // once a job of this build has run), the room its folder takes on disk,
  // whether its update or rebuild schedule has come, and whether an update
  // or rebuild holds it now.
  bool files_known = false;
  quint64 files = 0;
  quint64 bytes = 0;
  bool due = false;
  bool busy = false;
};

// The entry's figures in one line: "3 files · 12.0 KiB · updated
// 2026-12-24 18:30", with " · due" and " · busy" where they hold.
QString FiguresText(const IndexEntry& entry);

// True while an update or rebuild holds the lock of the index in
// `index_dir`. Looks without taking the lock: a search holding it, a lock
// file left by a worker that died, or no lock file at all is not busy.
bool HeldByAJob(const std::string& index_dir);

QVector<IndexEntry> ReadIndexes();

}  // namespace search_window

#endif  // SEARCH_WINDOW_INDEX_CATALOG_H_
