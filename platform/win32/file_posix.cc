// CreateFileA, ReadFile, WriteFile, CloseHandle, DeleteFileA and MoveFileExA
// on POSIX descriptors, with Windows share modes kept between processes by
// share_mode_lock. Each handle owns an open file description of its own (its
// own file position and share markers). A child made by fork shares its
// parent's descriptions, so it must not close the handles it inherited.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "handle_table.h"
#include "posix_error.h"
#include "share_mode_lock.h"
#include "win32/errors.h"
#include "win32/files.h"

namespace win32 {
namespace {

// Opens whose path was replaced between open and lock start again; a path
// that keeps changing under us is reported as busy.
constexpr int kOpenAttempts = 8;

constexpr DWORD kKnownAccess = GENERIC_READ | GENERIC_WRITE;
constexpr DWORD kKnownShare = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

class FileObject : public HandleObject {
 public:
  // `delete_path` is the path that the handle removes when it closes last
  // (see PathForClose); empty for a file that stays.
  FileObject(int fd, std::string delete_path, DWORD access)
      : HandleObject(HandleKind::kFile),
        fd_(fd),
        delete_path_(std::move(delete_path)),
        access_(access) {}
  ~FileObject() override;

  int fd() const { return fd_; }
  DWORD access() const { return access_; }

 private:
  const int fd_;
  const std::string delete_path_;
  const DWORD access_;
};

FileObject::~FileObject() {
  if (!delete_path_.empty() && AcquireShareGuard(fd_)) {
    // The last handle of a delete-on-close file removes it, provided the
    // path still names this file (it may have been deleted and made anew).
    // Closing our descriptor drops the guard together with our markers, so
    // a handle closing at the same time cannot miss that it is last.
    bool others = true;
    if (MarkerHeldByOthers(fd_, ShareMarker::kOpen, &others) && !others &&
        PathNamesOpenFile(delete_path_.c_str(), fd_)) {
      unlink(delete_path_.c_str());
    }
  }
  close(fd_);
}

// ENOENT means a missing file unless the folder that should hold it is
// missing too, which Windows reports as a missing path.
DWORD ErrorForMissing(const char* path) {
  const char* slash = strrchr(path, '/');
  if (slash == nullptr) return ERROR_FILE_NOT_FOUND;
  std::string folder(path, static_cast<size_t>(slash - path));
  if (folder.empty()) return ERROR_FILE_NOT_FOUND;
  struct stat st;
  if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return ERROR_PATH_NOT_FOUND;
  return ERROR_FILE_NOT_FOUND;
}

DWORD FailWithErrno(const char* path) {
  DWORD code = errno == ENOENT ? ErrorForMissing(path) : Win32ErrorFromErrno(errno);
  SetLastError(code);
  return code;
}

HANDLE Fail(DWORD code) {
  SetLastError(code);
  return INVALID_HANDLE_VALUE;
}

// Descriptors that hold markers must be readable (a shared lock needs
// read access), so write access opens for reading and writing; ReadFile
// still refuses a handle that did not ask for GENERIC_READ.
int AccessFlags(DWORD access, bool overwrites) {
  if ((access & GENERIC_WRITE) != 0 || overwrites) return O_RDWR;
  return O_RDONLY;
}

// Opens path for `disposition`; *existed tells whether the file was there.
// -1 with errno on failure.
int OpenForDisposition(const char* path, int access_flags, DWORD disposition, bool* existed) {
  const int base = access_flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
  const mode_t mode = 0666;  // narrowed by the umask
  if (disposition == CREATE_NEW) {
    *existed = false;
    return open(path, base | O_CREAT | O_EXCL, mode);
  }
  const bool creates = disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS;
  for (;;) {
    int fd = open(path, base);
    if (fd >= 0 || errno != ENOENT || !creates) {
      *existed = fd >= 0;
      if (fd < 0 && errno == EINTR) continue;
      return fd;
    }
    // Create only what is not there, so that we know whether it existed.
    fd = open(path, base | O_CREAT | O_EXCL, mode);
    if (fd >= 0 || errno != EEXIST) {
      *existed = false;
      return fd;
    }
  }
}

// Closes its descriptor when it goes, unless released: a failed open
// closes what it opened on every path. Closing also drops the share guard
// and every marker taken through the descriptor.
class OwnedFd {
 public:
  explicit OwnedFd(int fd) : fd_(fd) {}
  ~OwnedFd() {
    if (fd_ >= 0) close(fd_);
  }
  OwnedFd(const OwnedFd&) = delete;
  OwnedFd& operator=(const OwnedFd&) = delete;

  int get() const { return fd_; }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

enum class OpenStep { kDone, kRetry, kFailed };

// One attempt: open, lock, check the share modes, and truncate when asked.
OpenStep TryOpen(const char* path, DWORD access, DWORD share, DWORD disposition, DWORD flags,
                 int* fd_out, bool* existed_out, bool* pending_out) {
  const bool overwrite_existing = disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING;
  bool existed = false;
  OwnedFd fd(
      OpenForDisposition(path, AccessFlags(access, overwrite_existing), disposition, &existed));
  if (fd.get() < 0) {
    if (disposition == CREATE_NEW && errno == EEXIST) {
      SetLastError(ERROR_FILE_EXISTS);
    } else {
      FailWithErrno(path);
    }
    return OpenStep::kFailed;
  }
  struct stat st;
  if (fstat(fd.get(), &st) != 0) {
    FailWithErrno(path);
    return OpenStep::kFailed;
  }
  if (!S_ISREG(st.st_mode)) {
    // Folders and devices are not files that this layer opens.
    SetLastError(ERROR_ACCESS_DENIED);
    return OpenStep::kFailed;
  }
  // Opened without blocking so that a FIFO could not stall the open; reads
  // and writes of the file block as usual.
  int fl = fcntl(fd.get(), F_GETFL);
  if (fl >= 0) fcntl(fd.get(), F_SETFL, fl & ~O_NONBLOCK);

  if (!AcquireShareGuard(fd.get())) {
    FailWithErrno(path);
    return OpenStep::kFailed;
  }
  if (!PathNamesOpenFile(path, fd.get())) return OpenStep::kRetry;
  ShareRequest request;
  request.read = (access & GENERIC_READ) != 0;
  request.write = (access & GENERIC_WRITE) != 0;
  request.overwrites = overwrite_existing && existed;
  request.share = share;
  request.delete_on_close = (flags & FILE_FLAG_DELETE_ON_CLOSE) != 0;
  ShareResult result = CheckAndMarkShare(fd.get(), request, pending_out);
  if (result == ShareResult::kConflict) {
    // A file that we created and someone else opened before we marked it
    // stays: that opener now holds it under its own share mode.
    SetLastError(ERROR_SHARING_VIOLATION);
    return OpenStep::kFailed;
  }
  int rc = result == ShareResult::kGranted ? 0 : -1;
  if (rc == 0 && request.overwrites) {
    while ((rc = ftruncate(fd.get(), 0)) != 0 && errno == EINTR) {
    }
  }
  if (rc != 0) {
    FailWithErrno(path);
    // A file that we made ourselves and could not lock does not stay behind
    // (removed while our guard still keeps other openers out).
    if (!existed) unlink(path);
    return OpenStep::kFailed;
  }
  ReleaseShareGuard(fd.get());
  if ((flags & FILE_FLAG_SEQUENTIAL_SCAN) != 0) {
    posix_fadvise(fd.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
  }
  *fd_out = fd.release();
  *existed_out = existed;
  return OpenStep::kDone;
}

// The path that a delete-on-close handle removes at its close, fixed at
// open: a later change of the working folder does not move it.
std::string PathForClose(const char* path) {
  if (path[0] == '/') return path;
  char folder[4096];
  if (getcwd(folder, sizeof(folder)) == nullptr) return path;
  return std::string(folder) + "/" + path;
}

// The file behind `file` for a read or write that needs `access`; null with
// the last error set when the arguments or the handle refuse it. *count is
// zeroed first, so that it holds 0 after every refusal.
std::shared_ptr<FileObject> FileForTransfer(HANDLE file, const void* buffer, DWORD* count,
                                            LPOVERLAPPED overlapped, DWORD access) {
  if (count != nullptr) *count = 0;
  if (buffer == nullptr || count == nullptr || overlapped != nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto object = std::static_pointer_cast<FileObject>(LookupHandle(file, HandleKind::kFile));
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if ((object->access() & access) == 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  return object;
}

// What a rename finds at one of its two paths.
enum class MoveGuardStep { kHeld, kNoHandles, kRetry, kFailed };

// Opens the regular file at `path` into *fd and takes its share guard, so
// that no handle opens it until *fd closes; *denies_delete tells whether an
// open handle does not share delete. kNoHandles for what no handle of ours
// can hold (a link, a folder, a pipe, a file we cannot read); kFailed with
// the last error set, a missing path included.
MoveGuardStep GuardForMove(const char* path, int* fd, bool* denies_delete) {
  *fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW);
  if (*fd < 0) {
    if (errno == ELOOP || errno == EACCES || errno == ENXIO || errno == EISDIR) {
      return MoveGuardStep::kNoHandles;
    }
    FailWithErrno(path);
    return MoveGuardStep::kFailed;
  }
  struct stat st = {};
  if (fstat(*fd, &st) != 0) {
    FailWithErrno(path);
    return MoveGuardStep::kFailed;
  }
  if (!S_ISREG(st.st_mode)) return MoveGuardStep::kNoHandles;
  if (!AcquireShareGuard(*fd)) {
    FailWithErrno(path);
    return MoveGuardStep::kFailed;
  }
  if (!PathNamesOpenFile(path, *fd)) return MoveGuardStep::kRetry;
  if (!MarkerHeldByOthers(*fd, ShareMarker::kDeniesDelete, denies_delete)) {
    FailWithErrno(path);
    return MoveGuardStep::kFailed;
  }
  return MoveGuardStep::kHeld;
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Renames without replacing: atomically where the file system can, else by
// a check before the rename (a file made between the two is replaced).
int RenameNoReplace(const char* from, const char* to) {
  if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return -1;
  struct stat st;
  if (lstat(to, &st) == 0) {
    errno = EEXIST;
    return -1;
  }
  return rename(from, to);
}

// One attempt of MoveFileExA with both share guards held; kRetry when a path
// was replaced under us.
MoveGuardStep TryMove(const char* existing, const char* new_name, bool replace) {
  int source_fd = -1;
  bool source_denies = false;
  MoveGuardStep step = GuardForMove(existing, &source_fd, &source_denies);
  OwnedFd source(source_fd);
  if (step == MoveGuardStep::kFailed || step == MoveGuardStep::kRetry) return step;
  if (source_denies) {
    SetLastError(ERROR_SHARING_VIOLATION);
    return MoveGuardStep::kFailed;
  }
  struct stat from = {};
  struct stat to = {};
  if (lstat(existing, &from) != 0) {
    FailWithErrno(existing);
    return MoveGuardStep::kFailed;
  }
  const bool target_exists = lstat(new_name, &to) == 0;
  if (target_exists && SameFile(from, to)) return MoveGuardStep::kHeld;
  if (target_exists && !replace) {
    SetLastError(ERROR_ALREADY_EXISTS);
    return MoveGuardStep::kFailed;
  }
  if (target_exists && S_ISDIR(to.st_mode)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return MoveGuardStep::kFailed;
  }
  int target_fd = -1;
  if (target_exists) {
    bool target_denies = false;
    step = GuardForMove(new_name, &target_fd, &target_denies);
    if (step == MoveGuardStep::kFailed && GetLastError() == ERROR_FILE_NOT_FOUND) {
      step = MoveGuardStep::kNoHandles;  // gone meanwhile: nothing to replace
    }
    if (step == MoveGuardStep::kFailed || step == MoveGuardStep::kRetry) {
      if (target_fd >= 0) close(target_fd);
      return step;
    }
    if (target_denies) {
      close(target_fd);
      SetLastError(ERROR_ACCESS_DENIED);
      return MoveGuardStep::kFailed;
    }
  }
  OwnedFd target(target_fd);
  const int rc = replace ? rename(existing, new_name) : RenameNoReplace(existing, new_name);
  if (rc != 0) {
    if (errno == EEXIST) {
      SetLastError(ERROR_ALREADY_EXISTS);
    } else {
      FailWithErrno(errno == ENOENT ? existing : new_name);
    }
    return MoveGuardStep::kFailed;
  }
  return MoveGuardStep::kHeld;
}

}  // namespace
}  // namespace win32

using win32::FileObject;

extern "C" {

W32_API HANDLE WINAPI CreateFileA(LPCSTR path, DWORD access, DWORD share,
                                  LPSECURITY_ATTRIBUTES security, DWORD disposition, DWORD flags,
                                  HANDLE template_file) {
  (void)security;
  (void)template_file;
  if (path == nullptr || (access & ~win32::kKnownAccess) != 0 ||
      (share & ~win32::kKnownShare) != 0 || disposition < CREATE_NEW ||
      disposition > TRUNCATE_EXISTING) {
    return win32::Fail(ERROR_INVALID_PARAMETER);
  }
  if (path[0] == '\0') return win32::Fail(ERROR_PATH_NOT_FOUND);
  if (disposition == TRUNCATE_EXISTING && (access & GENERIC_WRITE) == 0) {
    return win32::Fail(ERROR_ACCESS_DENIED);
  }
  for (int attempt = 0; attempt < win32::kOpenAttempts; ++attempt) {
    int fd = -1;
    bool existed = false;
    bool pending = false;
    win32::OpenStep step =
        win32::TryOpen(path, access, share, disposition, flags, &fd, &existed, &pending);
    if (step == win32::OpenStep::kFailed) return INVALID_HANDLE_VALUE;
    if (step == win32::OpenStep::kRetry) continue;

    std::shared_ptr<FileObject> object;
    try {
      object = std::make_shared<FileObject>(
          fd, pending ? win32::PathForClose(path) : std::string(), access);
    } catch (const std::bad_alloc&) {
      close(fd);
      return win32::Fail(ERROR_NOT_ENOUGH_MEMORY);
    }
    HANDLE handle = win32::RegisterHandle(std::move(object));
    if (handle == nullptr) return win32::Fail(ERROR_NOT_ENOUGH_MEMORY);
    const bool reports_existing = disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS;
    SetLastError(reports_existing && existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
  }
  return win32::Fail(ERROR_SHARING_VIOLATION);
}

W32_API BOOL WINAPI ReadFile(HANDLE file, LPVOID buffer, DWORD size, LPDWORD read,
                             LPOVERLAPPED overlapped) {
  std::shared_ptr<FileObject> object =
      win32::FileForTransfer(file, buffer, read, overlapped, GENERIC_READ);
  if (!object) return FALSE;
  // Fill the buffer as far as the file goes; fewer bytes only at its end.
  char* out = static_cast<char*>(buffer);
  DWORD done = 0;
  while (done < size) {
    ssize_t n = ::read(object->fd(), out + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *read = done;
      win32::SetLastErrorFromErrno();
      return FALSE;
    }
    if (n == 0) break;
    done += static_cast<DWORD>(n);
  }
  *read = done;
  return TRUE;
}

W32_API BOOL WINAPI WriteFile(HANDLE file, LPCVOID buffer, DWORD size, LPDWORD written,
                              LPOVERLAPPED overlapped) {
  std::shared_ptr<FileObject> object =
      win32::FileForTransfer(file, buffer, written, overlapped, GENERIC_WRITE);
  if (!object) return FALSE;
  const char* in = static_cast<const char*>(buffer);
  DWORD done = 0;
  while (done < size) {
    ssize_t n = ::write(object->fd(), in + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // What reached the file stays reported.
      *written = done;
      if (n == 0) errno = ENOSPC;
      win32::SetLastErrorFromErrno();
      return FALSE;
    }
    done += static_cast<DWORD>(n);
  }
  *written = done;
  return TRUE;
}

W32_API BOOL WINAPI CloseHandle(HANDLE handle) {
  // The object goes when the last call still using it lets go.
  if (!win32::UnregisterHandle(handle)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

W32_API BOOL W32_PathNamesOpenFileA(HANDLE file, LPCSTR path) {
  if (path == nullptr) return FALSE;
  auto object = std::static_pointer_cast<FileObject>(win32::LookupHandle(file, win32::HandleKind::kFile));
  return object && win32::PathNamesOpenFile(path, object->fd()) ? TRUE : FALSE;
}

W32_API BOOL WINAPI DeleteFileA(LPCSTR path) {
  if (path == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  for (int attempt = 0; attempt < win32::kOpenAttempts; ++attempt) {
    win32::OwnedFd fd(open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW));
    if (fd.get() < 0) {
      if (errno == ELOOP || errno == EACCES || errno == ENXIO) {
        // A symbolic link is removed itself, and its target's handles are
        // not concerned. A file we cannot read cannot be held by a handle
        // of ours either, nor can a socket, which does not open at all.
        if (unlink(path) == 0) return TRUE;
      }
      win32::FailWithErrno(path);
      return FALSE;
    }
    struct stat st = {};
    if (fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
      if (S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
      }
      // Not a regular file (a pipe, a device): nothing can share-lock it.
      if (unlink(path) == 0) return TRUE;
      win32::FailWithErrno(path);
      return FALSE;
    }
    if (!win32::AcquireShareGuard(fd.get())) {
      win32::FailWithErrno(path);
      return FALSE;
    }
    if (!win32::PathNamesOpenFile(path, fd.get())) continue;
    bool denied = false;
    if (!win32::MarkerHeldByOthers(fd.get(), win32::ShareMarker::kDeniesDelete, &denied)) {
      win32::FailWithErrno(path);
      return FALSE;
    }
    if (denied) {
      SetLastError(ERROR_SHARING_VIOLATION);
      return FALSE;
    }
    // Handles that share delete keep the file they hold; the name goes now.
    if (unlink(path) == 0) return TRUE;
    win32::FailWithErrno(path);
    return FALSE;
  }
  SetLastError(ERROR_SHARING_VIOLATION);
  return FALSE;
}

W32_API BOOL WINAPI MoveFileExA(LPCSTR existing, LPCSTR new_name, DWORD flags) {
  if (existing == nullptr || new_name == nullptr || (flags & ~MOVEFILE_REPLACE_EXISTING) != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (existing[0] == '\0' || new_name[0] == '\0') {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  const bool replace = (flags & MOVEFILE_REPLACE_EXISTING) != 0;
  for (int attempt = 0; attempt < win32::kOpenAttempts; ++attempt) {
    win32::MoveGuardStep step = win32::TryMove(existing, new_name, replace);
    if (step == win32::MoveGuardStep::kRetry) continue;
    if (step == win32::MoveGuardStep::kFailed) return FALSE;
    SetLastError(ERROR_SUCCESS);
    return TRUE;
  }
  SetLastError(ERROR_SHARING_VIOLATION);
  return FALSE;
}

}  // extern "C"
