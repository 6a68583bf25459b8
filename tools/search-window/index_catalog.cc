/*
 * Walks the registry by position and turns each index definition into an entry for the window,
 * with its folders, figures, last update and state. Whether a job is due comes from idx's schedule
 * functions, and whether one is running from trying to open the index's lock file. Nothing is kept
 * between calls.
 */
#include "index_catalog.h"

#include <QStringList>
#include <memory>

#include "idxlib/cidxdef.h"
#include "idxlib/idxlib_c.h"
#include "index_figures.h"
#include "schedule.h"
#include "stale_results.h"
#include "win32/errors.h"
#include "win32/files.h"

namespace search_window {
namespace {

// A registry of more entries than this is not read further: a damaged
// store must not keep the window reading.
constexpr unsigned int kMaxEntries = 10000;

// A year of 0 marks a time that was never set.
QString TimeText(const SYSTEMTIME& time) {
  if (time.wYear == 0) return QObject::tr("never");
  return QString::asprintf("%04u-%02u-%02u %02u:%02u", time.wYear, time.wMonth, time.wDay,
                           time.wHour, time.wMinute);
}

// Joins the locations with line feeds, none after the last. The cursor carries the position from
// one call to the next, and a result of 0 ends the list.
QString Folders(CIDXDEF* definition) {
  QString folders;
  const char* set = INDEXDEF_GetFileLocationSet(definition);
  unsigned int cursor = 0;
  std::string spec(256, '\0');
  for (;;) {
    unsigned int flags = 0;
    unsigned int need = IDXUTIL_EnumFileSpecs(set, &cursor, &spec[0],
                                              static_cast<unsigned int>(spec.size()), &flags);
    if (need == 0) break;
    // The result is the room needed. With a need of 300 against the first 256 the buffer grows to
    // 300 and the call is repeated, which counts on the cursor still standing at the same
    // location.
    if (need > spec.size()) {
      spec.resize(need);
      continue;
    }
    if (!folders.isEmpty()) folders += QLatin1Char('\n');
    folders += QString::fromUtf8(spec.c_str());
  }
  return folders;
}

// True when the update or the rebuild schedule of `definition` has come
// (by idx's own reading of schedules, and its clock: $IDXLIB_NOW when set).
bool IsDue(const CIDXDEF& definition) {
  idx::LocalMinute now = 0;
  std::string ignored;
  // Without a readable clock nothing is shown as due.
  if (!idx::Now(&now, &ignored)) return false;
  return idx::HasCome(idx::NextDue(definition.ScheduledUpdate, definition.LastUpdate), now) ||
         idx::HasCome(idx::NextDue(definition.ScheduledRebuild, definition.LastRebuild), now);
}

}  // namespace

bool HeldByAJob(const std::string& index_dir) {
  // Opened as a search shares it, but never made: an update or rebuild
  // holds it unshared, so only then does the open fail for sharing.
  const std::string path = index_dir + "/LOCK.FIL";
  HANDLE lock = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, 0, nullptr);
  // Any other failure, such as a missing lock file, means not busy.
  if (lock == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_SHARING_VIOLATION;
  CloseHandle(lock);
  return false;
}

QString FiguresText(const IndexEntry& entry) {
  QStringList parts;
  // The size is shown even when the count is not known.
  parts << (entry.files_known
                ? QString::number(entry.files) +
                      (entry.files == 1 ? QObject::tr(" file") : QObject::tr(" files"))
                : QObject::tr("files not counted yet"));
  parts << QString::fromStdString(idx::SizeText(entry.bytes));
  parts << QObject::tr("updated %1").arg(entry.last_update);
  if (entry.due) parts << QObject::tr("due");
  if (entry.busy) parts << QObject::tr("busy");
  return parts.join(QStringLiteral(" · "));
}

QVector<IndexEntry> ReadIndexes() {
  QVector<IndexEntry> entries;
  for (unsigned int position = 0; position < kMaxEntries; ++position) {
    // A fresh definition for each position, so no field of one entry can show up in the next.
    std::unique_ptr<CIDXDEF, void (*)(CIDXDEF*)> definition(INDEXDEF_New(), INDEXDEF_Delete);
    if (!definition) break;
    const int read = INDEXDEF_Reg_ReadDefinitionAt(definition.get(), position);
    // 0 is the end of the list and 1 a good entry. Any other result is an entry that could not be
    // read: it keeps its name and the default figures, and the loop goes on.
    if (read == 0) break;
    IndexEntry entry;
    entry.readable = read == 1;
    entry.choice.name = INDEXDEF_GetShortIndexName(definition.get());
    if (entry.readable) {
      entry.description = QString::fromUtf8(INDEXDEF_GetIndexDescription(definition.get()));
      entry.choice.sensitivity = INDEXDEF_GetSensitivity(definition.get());
      // The return value says whether the end of an update is known; the time itself goes into
      // update_ended.
      entry.choice.updated =
          idx::UpdateEnded(definition->LastUpdate, &entry.choice.update_ended);
      entry.last_update = TimeText(definition->LastUpdate);
      entry.folders = Folders(definition.get());
      const idx::IndexFigures figures = idx::ReadIndexFigures(*definition);
      entry.files_known = figures.files_known;
      entry.files = figures.files;
      entry.bytes = figures.bytes;
      entry.due = IsDue(*definition);
      entry.busy = HeldByAJob(INDEXDEF_GetIndexDir(definition.get()));
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

}  // namespace search_window
