#include "page_checksums.h"

#include <sqlite3.h>

#include <cstdint>
#include <cstring>

#include "adler32.h"
#include "crc32.h"
#include "sqlite_process_setup.h"

namespace dtss {
namespace {

constexpr const char* kVfsName = "dtss-checksums";

// Page layout of a checksummed page of n bytes: the content in [0, n - 8),
// then the CRC-32 of the content and of the page's number (4 bytes,
// little-endian), then the Adler-32 of the content (4 bytes, little-endian).
// The page number ties a page to its place, so a page written or read at
// another place does not pass either.
void PageChecksum(const unsigned char* data, size_t size, long long page,
                  unsigned char out[kPageChecksumBytes]) {
  size_t content = size - kPageChecksumBytes;
  uint32_t crc = Crc32(0, data, content);
  unsigned char number[8];
  for (int i = 0; i < 8; ++i) number[i] = static_cast<unsigned char>(page >> (8 * i));
  crc = Crc32(crc, number, sizeof number);
  uint32_t adler = Adler32(data, content);
  for (int i = 0; i < 4; ++i) {
    out[i] = static_cast<unsigned char>(crc >> (8 * i));
    out[4 + i] = static_cast<unsigned char>(adler >> (8 * i));
  }
}

bool IsPageRead(int amount, sqlite3_int64 offset) {
  return amount >= 512 && amount <= 65536 && (amount & (amount - 1)) == 0 &&
         offset % amount == 0;
}

bool AllZero(const unsigned char* data, size_t size) {
  for (size_t i = 0; i < size; ++i) {
    if (data[i] != 0) return false;
  }
  return true;
}

// An open file of the layer; the file of the layer below follows it in the
// same allocation (szOsFile covers both).
struct ChecksumFile {
  sqlite3_file base;
  // Set from the header whenever page 1 passes through: the database
  // reserves room for checksums.
  bool checksummed;
};

sqlite3_file* Below(sqlite3_file* file) {
  return reinterpret_cast<sqlite3_file*>(reinterpret_cast<ChecksumFile*>(file) + 1);
}

void NoteHeader(ChecksumFile* file, const void* data, int amount, sqlite3_int64 offset) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  if (offset == 0 && amount >= 100 && std::memcmp(bytes, "SQLite format 3", 16) == 0) {
    file->checksummed = bytes[20] == kPageChecksumBytes;
  }
}

int Close(sqlite3_file* file) {
  sqlite3_file* below = Below(file);
  return below->pMethods->xClose(below);
}

int Read(sqlite3_file* file, void* data, int amount, sqlite3_int64 offset) {
  auto* self = reinterpret_cast<ChecksumFile*>(file);
  sqlite3_file* below = Below(file);
  int rc = below->pMethods->xRead(below, data, amount, offset);
  if (rc != SQLITE_OK) return rc;
  NoteHeader(self, data, amount, offset);
  if (self->checksummed && IsPageRead(amount, offset) &&
      !PageChecksumHolds(static_cast<const unsigned char*>(data), static_cast<size_t>(amount),
                         offset / amount + 1)) {
    sqlite3_log(SQLITE_IOERR_DATA, "page checksum fails at offset %lld", offset);
    return SQLITE_IOERR_DATA;
  }
  return SQLITE_OK;
}

int Write(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset) {
  auto* self = reinterpret_cast<ChecksumFile*>(file);
  sqlite3_file* below = Below(file);
  NoteHeader(self, data, amount, offset);
  if (self->checksummed && IsPageRead(amount, offset)) {
    // The buffer is the pager's own page image (memory mapping is refused
    // below, so it never points into the file), and SQLite keeps nothing
    // of its own in the reserved bytes at its end.
    auto* page = static_cast<unsigned char*>(const_cast<void*>(data));
    PageChecksum(page, static_cast<size_t>(amount), offset / amount + 1,
                 page + amount - kPageChecksumBytes);
  }
  return below->pMethods->xWrite(below, data, amount, offset);
}

int Truncate(sqlite3_file* f, sqlite3_int64 size) {
  return Below(f)->pMethods->xTruncate(Below(f), size);
}
int Sync(sqlite3_file* f, int flags) { return Below(f)->pMethods->xSync(Below(f), flags); }
int FileSize(sqlite3_file* f, sqlite3_int64* size) {
  return Below(f)->pMethods->xFileSize(Below(f), size);
}
int Lock(sqlite3_file* f, int level) { return Below(f)->pMethods->xLock(Below(f), level); }
int Unlock(sqlite3_file* f, int level) { return Below(f)->pMethods->xUnlock(Below(f), level); }
int CheckReservedLock(sqlite3_file* f, int* out) {
  return Below(f)->pMethods->xCheckReservedLock(Below(f), out);
}
int FileControl(sqlite3_file* f, int op, void* arg) {
  if (op == SQLITE_FCNTL_VFSNAME) {
    int rc = Below(f)->pMethods->xFileControl(Below(f), op, arg);
    if (rc == SQLITE_OK) {
      *static_cast<char**>(arg) =
          sqlite3_mprintf("%s/%z", kVfsName, *static_cast<char**>(arg));
    }
    return rc;
  }
  return Below(f)->pMethods->xFileControl(Below(f), op, arg);
}
int SectorSize(sqlite3_file* f) { return Below(f)->pMethods->xSectorSize(Below(f)); }
int DeviceCharacteristics(sqlite3_file* f) {
  return Below(f)->pMethods->xDeviceCharacteristics(Below(f));
}
int ShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
  return Below(f)->pMethods->xShmMap(Below(f), region, size, extend, out);
}
int ShmLock(sqlite3_file* f, int offset, int n, int flags) {
  return Below(f)->pMethods->xShmLock(Below(f), offset, n, flags);
}
void ShmBarrier(sqlite3_file* f) { Below(f)->pMethods->xShmBarrier(Below(f)); }
int ShmUnmap(sqlite3_file* f, int deleteFlag) {
  return Below(f)->pMethods->xShmUnmap(Below(f), deleteFlag);
}
// Pages handed out from a memory mapping would pass unchecked: none are
// (SQLite then reads them with xRead).
int Fetch(sqlite3_file*, sqlite3_int64, int, void** out) {
  *out = nullptr;
  return SQLITE_OK;
}
int Unfetch(sqlite3_file*, sqlite3_int64, void*) { return SQLITE_OK; }

const sqlite3_io_methods kMethods = {
    3,          Close,   Read,   Write,    Truncate, Sync,
    FileSize,   Lock,    Unlock, CheckReservedLock,  FileControl,
    SectorSize, DeviceCharacteristics,     ShmMap,   ShmLock,
    ShmBarrier, ShmUnmap, Fetch, Unfetch};

sqlite3_vfs* Base(sqlite3_vfs* vfs) { return static_cast<sqlite3_vfs*>(vfs->pAppData); }

int Open(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* outFlags) {
  if ((flags & SQLITE_OPEN_MAIN_DB) == 0) {
    return Base(vfs)->xOpen(Base(vfs), name, file, flags, outFlags);
  }
  auto* self = reinterpret_cast<ChecksumFile*>(file);
  self->checksummed = false;
  sqlite3_file* below = Below(file);
  int rc = Base(vfs)->xOpen(Base(vfs), name, below, flags, outFlags);
  // SQLite closes a file whose methods are set, even after a failed open.
  file->pMethods = below->pMethods != nullptr ? &kMethods : nullptr;
  if (below->pMethods != nullptr && below->pMethods->iVersion < 3) {
    // A layer below without shared memory cannot carry WAL indexes.
    below->pMethods->xClose(below);
    file->pMethods = nullptr;
    return SQLITE_CANTOPEN;
  }
  return rc;
}

int Delete(sqlite3_vfs* v, const char* name, int sync) {
  return Base(v)->xDelete(Base(v), name, sync);
}
int Access(sqlite3_vfs* v, const char* name, int flags, int* out) {
  return Base(v)->xAccess(Base(v), name, flags, out);
}
int FullPathname(sqlite3_vfs* v, const char* name, int size, char* out) {
  return Base(v)->xFullPathname(Base(v), name, size, out);
}
void* DlOpen(sqlite3_vfs* v, const char* name) { return Base(v)->xDlOpen(Base(v), name); }
void DlError(sqlite3_vfs* v, int size, char* out) { Base(v)->xDlError(Base(v), size, out); }
void (*DlSym(sqlite3_vfs* v, void* handle, const char* symbol))(void) {
  return Base(v)->xDlSym(Base(v), handle, symbol);
}
void DlClose(sqlite3_vfs* v, void* handle) { Base(v)->xDlClose(Base(v), handle); }
int Randomness(sqlite3_vfs* v, int size, char* out) {
  return Base(v)->xRandomness(Base(v), size, out);
}
int Sleep(sqlite3_vfs* v, int micros) { return Base(v)->xSleep(Base(v), micros); }
int CurrentTime(sqlite3_vfs* v, double* out) { return Base(v)->xCurrentTime(Base(v), out); }
int GetLastError(sqlite3_vfs* v, int size, char* out) {
  return Base(v)->xGetLastError ? Base(v)->xGetLastError(Base(v), size, out) : 0;
}
int CurrentTimeInt64(sqlite3_vfs* v, sqlite3_int64* out) {
  if (Base(v)->iVersion >= 2 && Base(v)->xCurrentTimeInt64 != nullptr) {
    return Base(v)->xCurrentTimeInt64(Base(v), out);
  }
  double days = 0;
  int rc = Base(v)->xCurrentTime(Base(v), &days);
  *out = static_cast<sqlite3_int64>(days * 86400000.0);
  return rc;
}

}  // namespace

bool PageChecksumHolds(const unsigned char* data, size_t size, long long page) {
  const unsigned char* stored = data + size - kPageChecksumBytes;
  unsigned char expected[kPageChecksumBytes];
  PageChecksum(data, size, page, expected);
  if (std::memcmp(stored, expected, kPageChecksumBytes) == 0) return true;
  // A page of zeros holds nothing that could be misread.
  return AllZero(data, size);
}

namespace {

// SQLite keeps its file layers in one list per process. The layer is
// registered once and taken off the list again when this code is unloaded
// (at the end of the process, or when a host releases the engine), so that
// the list never points into code that is gone.
class Registration {
 public:
  Registration() {
    SetUpSqliteProcess();  // the engine's first call into SQLite comes next
    sqlite3_vfs* base = sqlite3_vfs_find(nullptr);
    if (base == nullptr) return;
    layer_.iVersion = 2;
    layer_.szOsFile = static_cast<int>(sizeof(ChecksumFile)) + base->szOsFile;
    layer_.mxPathname = base->mxPathname;
    layer_.zName = kVfsName;
    layer_.pAppData = base;
    layer_.xOpen = Open;
    layer_.xDelete = Delete;
    layer_.xAccess = Access;
    layer_.xFullPathname = FullPathname;
    layer_.xDlOpen = DlOpen;
    layer_.xDlError = DlError;
    layer_.xDlSym = DlSym;
    layer_.xDlClose = DlClose;
    layer_.xRandomness = Randomness;
    layer_.xSleep = Sleep;
    layer_.xCurrentTime = CurrentTime;
    layer_.xGetLastError = GetLastError;
    layer_.xCurrentTimeInt64 = CurrentTimeInt64;
    registered_ = sqlite3_vfs_register(&layer_, 0) == SQLITE_OK;
  }
  ~Registration() {
    if (registered_) sqlite3_vfs_unregister(&layer_);
  }
  bool registered() const { return registered_; }

 private:
  sqlite3_vfs layer_{};
  bool registered_ = false;
};

}  // namespace

const char* ChecksumVfsName() {
  static Registration registration;
  return registration.registered() ? kVfsName : nullptr;
}

int ReservePageChecksums(sqlite3* db, const char* schema) {
  int reserve = kPageChecksumBytes;
  int rc = sqlite3_file_control(db, schema, SQLITE_FCNTL_RESERVE_BYTES, &reserve);
  if (rc != SQLITE_OK) return rc;
  return KeepsPageChecksums(db, schema) ? SQLITE_OK : SQLITE_ERROR;
}

bool KeepsPageChecksums(sqlite3* db, const char* schema) {
  int reserve = -1;  // asks without changing
  return sqlite3_file_control(db, schema, SQLITE_FCNTL_RESERVE_BYTES, &reserve) == SQLITE_OK &&
         reserve == kPageChecksumBytes;
}

}  // namespace dtss
