#include "sqlite_process_setup.h"

#include <sqlite3.h>

#include <mutex>

namespace dtss {

void SetUpSqliteProcess() {
  static std::once_flag once;
  // Refused (SQLITE_MISUSE) once SQLite has started: then it keeps what it has.
  std::call_once(once, [] { sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
}

}  // namespace dtss
