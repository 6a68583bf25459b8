#include "index_catalog.h"

#include <memory>

#include "idxlib/cidxdef.h"
#include "idxlib/idxlib_c.h"
#include "stale_results.h"

namespace search_window {
namespace {

// A registry of more entries than this is not read further: a damaged
// store must not keep the window reading.
constexpr unsigned int kMaxEntries = 10000;

QString TimeText(const SYSTEMTIME& time) {
  if (time.wYear == 0) return QObject::tr("never");
  return QString::asprintf("%04u-%02u-%02u %02u:%02u", time.wYear, time.wMonth, time.wDay,
                           time.wHour, time.wMinute);
}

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
    if (need > spec.size()) {
      spec.resize(need);
      continue;
    }
    if (!folders.isEmpty()) folders += QLatin1Char('\n');
    folders += QString::fromUtf8(spec.c_str());
  }
  return folders;
}

}  // namespace

QVector<IndexEntry> ReadIndexes() {
  QVector<IndexEntry> entries;
  for (unsigned int position = 0; position < kMaxEntries; ++position) {
    std::unique_ptr<CIDXDEF, void (*)(CIDXDEF*)> definition(INDEXDEF_New(), INDEXDEF_Delete);
    if (!definition) break;
    const int read = INDEXDEF_Reg_ReadDefinitionAt(definition.get(), position);
    if (read == 0) break;
    IndexEntry entry;
    entry.readable = read == 1;
    entry.choice.name = INDEXDEF_GetShortIndexName(definition.get());
    if (entry.readable) {
      entry.description = QString::fromUtf8(INDEXDEF_GetIndexDescription(definition.get()));
      entry.choice.sensitivity = INDEXDEF_GetSensitivity(definition.get());
      entry.choice.updated =
          idx::UpdateEnded(definition->LastUpdate, &entry.choice.update_ended);
      entry.last_update = TimeText(definition->LastUpdate);
      entry.folders = Folders(definition.get());
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

}  // namespace search_window
