// Windows share modes between processes, kept as locks on the open file
// itself so that they vanish with the process that held them (a killed
// holder leaves nothing behind that could block the next opener).
// Each open handle holds shared open-file-description locks on marker
// bytes far beyond any real data, one per fact ("has read access", "denies
// write", ...); an opener reads the facts of all other handles with
// F_OFD_GETLK. A short exclusive flock on the file (the guard) makes
// "check, then mark" and "last one out deletes" atomic among openers.
// Thread-safe; every function works on the caller's own descriptor.
#ifndef WIN32_SHARE_MODE_LOCK_H_
#define WIN32_SHARE_MODE_LOCK_H_

#include "win32/types.h"

namespace win32 {

enum class ShareMarker {
  kHasRead = 0,
  kHasWrite = 1,
  kDeniesRead = 2,
  kDeniesWrite = 3,
  kDeniesDelete = 4,
  kDeletePending = 5,
  kOpen = 6,  // held by every handle, whatever its access
  kHasDelete = 7,  // opened delete-on-close, which is delete access
};

// Takes the guard on fd's file, waiting a bounded time for other openers.
// False with errno EWOULDBLOCK when it stays taken, or another errno.
bool AcquireShareGuard(int fd);
// Releases the guard taken through fd.
void ReleaseShareGuard(int fd);

// True when `path` (symbolic links followed) still names the file open on
// fd; false when it was removed or replaced since fd was opened.
bool PathNamesOpenFile(const char* path, int fd);

// Sets *held to whether a handle other than fd's holds `marker`. False with
// errno on failure.
bool MarkerHeldByOthers(int fd, ShareMarker marker, bool* held);

// Holds `marker` through fd until fd is closed. fd must be open for
// reading. False with errno on failure.
bool TakeMarker(int fd, ShareMarker marker);

// What an opener asks for, in Windows terms.
struct ShareRequest {
  bool read = false;        // GENERIC_READ
  bool write = false;       // GENERIC_WRITE
  bool overwrites = false;  // truncates the file as it opens it
  DWORD share = 0;          // FILE_SHARE_* bits
  bool delete_on_close = false;
};

enum class ShareResult { kGranted, kConflict, kFailed };

// With the guard held: checks `request` against every other handle of the
// file and, when it fits, takes the markers that describe it and sets
// *delete_pending to whether the file goes when its last handle closes.
// kFailed leaves errno set.
ShareResult CheckAndMarkShare(int fd, const ShareRequest& request, bool* delete_pending);

}  // namespace win32

#endif  // WIN32_SHARE_MODE_LOCK_H_
