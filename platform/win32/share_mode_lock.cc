#include "share_mode_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <ctime>

#include "win32/files.h"

namespace win32 {
namespace {

// The markers lie past 2^62, which only a 64-bit file offset reaches; the
// build sets _FILE_OFFSET_BITS=64 on every POSIX target.
static_assert(sizeof(off_t) == 8, "share-mode markers need 64-bit file offsets");

// Far past any size a file of ours reaches, and below the largest offset a
// lock may cover.
constexpr off_t kMarkerBase = 0x7FFFFFFF00000000LL;

// The guard is held only across a few system calls, so a long wait means a
// stopped process or a foreign lock; give up rather than hang.
constexpr int64_t kGuardWaitLimitNs = INT64_C(5) * 1000 * 1000 * 1000;

struct flock MarkerRange(ShareMarker marker, short type) {
  struct flock range = {};
  range.l_type = type;
  range.l_whence = SEEK_SET;
  range.l_start = kMarkerBase + static_cast<off_t>(marker);
  range.l_len = 1;
  range.l_pid = 0;  // required for open file description locks
  return range;
}

}  // namespace

bool AcquireShareGuard(int fd) {
  int64_t waited_ns = 0;
  long pause_ns = 20 * 1000;
  for (;;) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return false;
    if (waited_ns >= kGuardWaitLimitNs) {
      errno = EWOULDBLOCK;
      return false;
    }
    struct timespec pause = {0, pause_ns};
    nanosleep(&pause, nullptr);
    waited_ns += pause_ns;
    if (pause_ns < 5 * 1000 * 1000) pause_ns *= 2;
  }
}

void ReleaseShareGuard(int fd) {
  int saved = errno;
  while (flock(fd, LOCK_UN) != 0 && errno == EINTR) {
  }
  errno = saved;
}

bool PathNamesOpenFile(const char* path, int fd) {
  struct stat by_path;
  struct stat by_fd;
  if (stat(path, &by_path) != 0 || fstat(fd, &by_fd) != 0) return false;
  return by_path.st_dev == by_fd.st_dev && by_path.st_ino == by_fd.st_ino;
}

bool MarkerHeldByOthers(int fd, ShareMarker marker, bool* held) {
  // Asking about an exclusive lock reports any shared marker of another
  // open file description; our own never conflict with us.
  struct flock range = MarkerRange(marker, F_WRLCK);
  while (fcntl(fd, F_OFD_GETLK, &range) != 0) {
    if (errno != EINTR) return false;
  }
  *held = range.l_type != F_UNLCK;
  return true;
}

bool TakeMarker(int fd, ShareMarker marker) {
  struct flock range = MarkerRange(marker, F_RDLCK);
  while (fcntl(fd, F_OFD_SETLK, &range) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

ShareResult CheckAndMarkShare(int fd, const ShareRequest& request, bool* delete_pending) {
  const bool reads = request.read;
  const bool writes = request.write || request.overwrites;
  // Delete on close is delete access, as on Windows: the other handles
  // must all share delete, and every later opener must share it as well.
  const bool deletes = request.delete_on_close;
  // A handle without any access neither conflicts nor is conflicted with,
  // as on Windows.
  const bool has_access = reads || writes || deletes;

  struct Check {
    bool applies;
    ShareMarker marker;
  };
  const Check checks[] = {
      {reads, ShareMarker::kDeniesRead},
      {writes, ShareMarker::kDeniesWrite},
      {deletes, ShareMarker::kDeniesDelete},
      {has_access && (request.share & FILE_SHARE_READ) == 0, ShareMarker::kHasRead},
      {has_access && (request.share & FILE_SHARE_WRITE) == 0, ShareMarker::kHasWrite},
      {has_access && (request.share & FILE_SHARE_DELETE) == 0, ShareMarker::kHasDelete},
  };
  for (const Check& check : checks) {
    if (!check.applies) continue;
    bool held = false;
    if (!MarkerHeldByOthers(fd, check.marker, &held)) return ShareResult::kFailed;
    if (held) return ShareResult::kConflict;
  }

  // Delete on close is a property of the file, not of one handle: once any
  // handle asked for it, every handle opened meanwhile carries it on, so
  // whichever closes last removes the file. A handle opened before the
  // first such handle cannot be told; if it is the last to close, the file
  // stays.
  bool pending = request.delete_on_close;
  if (!pending && !MarkerHeldByOthers(fd, ShareMarker::kDeletePending, &pending)) {
    return ShareResult::kFailed;
  }

  const Check marks[] = {
      {true, ShareMarker::kOpen},
      {request.read, ShareMarker::kHasRead},
      {request.write, ShareMarker::kHasWrite},
      {deletes, ShareMarker::kHasDelete},
      {has_access && (request.share & FILE_SHARE_READ) == 0, ShareMarker::kDeniesRead},
      {has_access && (request.share & FILE_SHARE_WRITE) == 0, ShareMarker::kDeniesWrite},
      {has_access && (request.share & FILE_SHARE_DELETE) == 0, ShareMarker::kDeniesDelete},
      {pending, ShareMarker::kDeletePending},
  };
  for (const Check& mark : marks) {
    if (mark.applies && !TakeMarker(fd, mark.marker)) return ShareResult::kFailed;
  }
  *delete_pending = pending;
  return ShareResult::kGranted;
}

}  // namespace win32
