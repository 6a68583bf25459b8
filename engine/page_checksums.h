// Page checksums of the index files. Index databases are opened through a
// file layer (an SQLite VFS wrapping the system's default one) that keeps a
// checksum of every page in the page's last kPageChecksumBytes bytes, the
// space SQLite reserves at the end of each page, and checks it on every read
// of a page, so that a changed bit is found where it is read: the read fails
// with SQLITE_IOERR_DATA and the job with error 3 (damaged).
//
// A database keeps checksums when its header reserves exactly
// kPageChecksumBytes bytes a page (set before its first write); one that
// reserves none (indexes of schema version 1) is read and written as it is,
// without checks. Only main and attached database files are checked; their
// journals and temporary files pass through. Thread-safe.
#ifndef ENGINE_PAGE_CHECKSUMS_H_
#define ENGINE_PAGE_CHECKSUMS_H_

#include <cstddef>

struct sqlite3;

namespace dtss {

constexpr int kPageChecksumBytes = 8;

// The name of the file layer to open index databases with (the zVfs
// argument of sqlite3_open_v2), registered with SQLite on first use, never
// as the default. Null when it cannot be registered.
const char* ChecksumVfsName();

// Makes the still empty database `schema` of `db` reserve room for page
// checksums. REQUIRES: nothing written to it yet. An SQLite result code.
int ReservePageChecksums(sqlite3* db, const char* schema);

// True when the open database `schema` of `db` keeps page checksums. Its
// first page must have been read (any query on it does).
bool KeepsPageChecksums(sqlite3* db, const char* schema);

// True when a page of `size` bytes (a power of two, 512 to 65536) holds the
// checksum of its content for page number `page` (1 for the first).
bool PageChecksumHolds(const unsigned char* data, size_t size, long long page);

}  // namespace dtss

#endif  // ENGINE_PAGE_CHECKSUMS_H_
