// Settings SQLite takes once for the whole process, before its first use.
#ifndef ENGINE_SQLITE_PROCESS_SETUP_H_
#define ENGINE_SQLITE_PROCESS_SETUP_H_

namespace dtss {

// Turns off SQLite's count of the memory it holds. That count is kept under
// one lock for the whole process, which the threads of an index job (each
// storing words through its own connection) would otherwise take for every
// allocation; nothing here reads it. Call before the engine's first use of
// SQLite; where the host has used SQLite already this changes nothing.
// Thread-safe.
void SetUpSqliteProcess();

}  // namespace dtss

#endif  // ENGINE_SQLITE_PROCESS_SETUP_H_
