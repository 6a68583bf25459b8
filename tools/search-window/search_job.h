// What the window hands its search thread for one search, and what comes
// back: the found files as they arrive and a summary at the end. Plain
// values, copied across threads by queued signals.
#ifndef SEARCH_WINDOW_SEARCH_JOB_H_
#define SEARCH_WINDOW_SEARCH_JOB_H_

#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <QVector>
#include <cstdint>
#include <string>
#include <vector>

#include "idxlib/cindexerr.h"

namespace search_window {

// An index to search, with what its files are judged by.
struct IndexChoice {
  std::string name;      // short name
  long sensitivity = 1;  // as its definition stores it
  bool updated = false;  // update_ended holds the end of its last update
  int64_t update_ended = 0;
};

struct SearchJob {
  uint64_t generation = 0;  // the window's count of requests; newer wins
  std::string request;      // the match mode already applied, term by term
  std::vector<IndexChoice> indexes;  // none: the folder without an index
  bool restricted = false;  // type_set and location_set apply
  std::string type_set;     // file-spec texts
  std::string location_set;
};

struct FoundResult {
  QString path;
  QString name;    // of the file, and its folder: worked out on the search
  QString folder;  // thread, so sorting and drawing the list stay cheap
  long hits = 0;
  QString index;        // short name; empty for a search without an index
  long sensitivity = 1; // of that index, for the preview
  qint64 size = -1;     // -1: unknown
  QDateTime modified;
  bool changed = false; // modified after its index's last update
};

struct SkippedIndex {
  QString name;
  CINDEXERR result = CINDEXERR_OK;  // busy, damaged or without files
};

struct StaleIndex {
  QString name;
  long files = 0;  // found by it, gone since its last update
};

struct SearchSummary {
  uint64_t generation = 0;
  bool cancelled = false;          // a newer request stopped it
  CINDEXERR failure = CINDEXERR_OK;  // a result that ended the whole search
  long files = 0;
  long hits = 0;
  qint64 milliseconds = 0;
  bool without_index = false;
  QVector<SkippedIndex> skipped;
  QVector<StaleIndex> stale;
};

}  // namespace search_window

Q_DECLARE_METATYPE(search_window::SearchJob)
Q_DECLARE_METATYPE(search_window::FoundResult)
Q_DECLARE_METATYPE(search_window::SearchSummary)

#endif  // SEARCH_WINDOW_SEARCH_JOB_H_
