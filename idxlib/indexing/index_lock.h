// The index lock file "LOCK.FIL" in an index folder, the only guard between
// workers on one index: an update or rebuild holds it for its sole use, a
// search holds it shared for writing with other searches. Relies on the
// share modes of the platform's files, which hold between threads and
// processes alike. The caller owns each handle until ReleaseIndexLock.
#ifndef IDXLIB_INDEXING_INDEX_LOCK_H_
#define IDXLIB_INDEXING_INDEX_LOCK_H_

#include "baseutil/cstring.h"
#include "core/internal_api.h"
#include "idxlib/cindexerr.h"
#include "win32/types.h"

namespace idxlib {

// The lock file's name in its index folder.
constexpr const char kLockFileName[] = "LOCK.FIL";

// The lock file's path: `index_dir` (a short path) with "LOCK.FIL" appended.
IDXLIB_INTERNAL_API CSTRING IndexLockPath(const char* index_dir);

// Takes the lock for sole use: deletes a file left behind (this fails while
// anyone holds it open), then creates it anew, unshared, deleted on close.
// INVALID_HANDLE_VALUE when it cannot be created (someone holds it, the
// folder does not exist or cannot be written); the last error then says
// which, the delete's own error where that one decided.
IDXLIB_INTERNAL_API HANDLE TakeExclusiveIndexLock(const char* lock_path);

// The result of an update or rebuild whose lock could not be taken, from
// the last error that TakeExclusiveIndexLock left: CINDEXERR_INDEX_BUSY only
// while another worker holds the lock; CINDEXERR_FAILED when the index
// folder is missing; CINDEXERR_ENGINE_5 when the lock cannot be written
// there (no write permission, a read-only file system, a full disk,
// something else in its place).
IDXLIB_INTERNAL_API CINDEXERR ExclusiveLockFailure(DWORD error);

// Opens (or creates) the lock for a search: write access, write sharing,
// so that any number of searches hold it together and nothing can take it
// for sole use, delete it or move it meanwhile. INVALID_HANDLE_VALUE while
// an update or rebuild holds it, or when it cannot be created. The file
// stays when its handle closes: ReleaseIndexLock removes it.
IDXLIB_INTERNAL_API HANDLE OpenSharedIndexLock(const char* lock_path);

// Closes the handle (when valid) and deletes the path once more. The delete
// fails while another search still holds the lock, so the last holder out
// removes it; one left by a killed holder goes with the next sole use.
IDXLIB_INTERNAL_API void ReleaseIndexLock(HANDLE lock, const char* lock_path);

}  // namespace idxlib

#endif  // IDXLIB_INDEXING_INDEX_LOCK_H_
