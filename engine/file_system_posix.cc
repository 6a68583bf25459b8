/*
 * Serves the engine's file needs with POSIX calls and reports a system failure through the return
 * value. A folder is listed in two passes over one descriptor: ReadNames collects the names, then
 * LookAt stats each of them relative to that descriptor, before the entries are sorted. StatPath
 * and LookAt both fill FileInfo through FromStat, so what they report can be compared. The only
 * state kept between calls is the descriptor inside an OpenFolder, which must be open before List.
 */
#include <dirent.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "file_system.h"

namespace dtss {

const char kPathSeparator = '/';
// PATH_MAX counts the terminating null byte, so a limit of 4096 leaves 4095 bytes of path.
const size_t kMaxPathBytes = PATH_MAX - 1;

namespace {

// A socket, pipe or device leaves both flags false.
void FromStat(const struct stat& st, FileInfo* info) {
  info->isFile = S_ISREG(st.st_mode);
  info->isDir = S_ISDIR(st.st_mode);
  info->size = static_cast<uint64_t>(st.st_size);
  // The seconds are widened before the multiplication, so a narrow time_t cannot overflow; 2 s and
  // 5 ns give 2000000005.
  info->mtime = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 +
                st.st_mtim.tv_nsec;
  info->device = static_cast<uint64_t>(st.st_dev);
  info->inode = static_cast<uint64_t>(st.st_ino);
}

}  // namespace

bool StatPath(const std::string& path, FileInfo* info) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return false;
  FromStat(st, info);
  return true;
}

bool RealPath(const std::string& path, std::string* out) {
  out->clear();
  // Given a null buffer, realpath allocates the result itself, hence the copy and the free.
  char* resolved = realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return false;
  *out = resolved;
  std::free(resolved);
  return true;
}

namespace {

// Looks at one entry of the open folder `dirFd`, a symbolic link followed.
void LookAt(int dirFd, DirEntry* entry) {
  struct stat st;
  const char* n = entry->name.c_str();
  // The first look does not follow a link, or isLink could not be known; only a link costs a
  // second call, which replaces `st` with its target.
  int rc = fstatat(dirFd, n, &st, AT_SYMLINK_NOFOLLOW);
  if (rc == 0 && S_ISLNK(st.st_mode)) {
    entry->isLink = true;
    rc = fstatat(dirFd, n, &st, 0);
  }
  if (rc == 0) {
    entry->statOk = true;
    FromStat(st, &entry->info);
  } else {
    // errno is from whichever look failed last. A link cycle (ELOOP) counts as gone, while a
    // refusal such as EACCES leaves `gone` false.
    entry->gone = errno == ENOENT || errno == ENOTDIR || errno == ELOOP;
  }
}

bool IsDotName(const char* n) {
  return n[0] == '.' && (n[1] == '\0' || (n[1] == '.' && n[2] == '\0'));
}

// The names in the open folder `dirFd` (its offset at the start), "." and
// ".." left out. False on a read error.
bool ReadNames(int dirFd, std::vector<DirEntry>* entries) {
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 30))
  // The records straight from the system, into one buffer of our own: no
  // directory stream to allocate and check for each folder.
  alignas(8) char buffer[32 * 1024];
  for (;;) {
    // One call returns many records of varying length; zero bytes means the end of the folder.
    ssize_t got = getdents64(dirFd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) return true;
    for (ssize_t at = 0; at < got;) {
      const struct dirent64* e = reinterpret_cast<const struct dirent64*>(buffer + at);
      // A zero length would keep `at` in place and loop forever.
      if (e->d_reclen == 0) return false;
      at += e->d_reclen;
      if (IsDotName(e->d_name)) continue;
      entries->emplace_back();
      entries->back().name = e->d_name;
    }
  }
#else
  // closedir also closes the descriptor under the stream, so the stream gets a duplicate and the
  // caller's stays open.
  int own = dup(dirFd);
  if (own < 0) return false;
  DIR* dir = fdopendir(own);
  if (dir == nullptr) {
    close(own);
    return false;
  }
  // readdir returns null both at the end and on an error; only errno tells them apart.
  errno = 0;
  while (struct dirent* e = readdir(dir)) {
    if (IsDotName(e->d_name)) continue;
    entries->emplace_back();
    entries->back().name = e->d_name;
  }
  bool ok = errno == 0;
  closedir(dir);
  return ok;
#endif
}

}  // namespace

void OpenFolder::Close() {
  if (handle_ != -1) close(static_cast<int>(handle_));
  handle_ = -1;
}

bool OpenFolder::Open(const std::string& path) {
  Close();
  int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) handle_ = fd;
  return fd >= 0;
}

bool OpenFolder::OpenBelow(const OpenFolder& parent, const std::string& name,
                           const std::string& /*path*/) {
  // This handle goes first, so `parent` must be another object.
  Close();
  int fd = openat(static_cast<int>(parent.handle_), name.c_str(),
                  O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) handle_ = fd;
  return fd >= 0;
}

bool OpenFolder::List(std::vector<DirEntry>* entries) const {
  entries->clear();
  int dirFd = static_cast<int>(handle_);
  // Names gathered before a read error are dropped, so a partial listing is never passed on.
  if (!ReadNames(dirFd, entries)) {
    entries->clear();
    return false;
  }
  for (DirEntry& entry : *entries) LookAt(dirFd, &entry);
  // A fixed order, so that a walk and what it keeps do not depend on the
  // order in which the file system hands out names.
  std::sort(entries->begin(), entries->end(),
            [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  return true;
}

bool ListFolder(const std::string& folder, std::vector<DirEntry>* entries) {
  entries->clear();
  OpenFolder open;
  return open.Open(folder) && open.List(entries);
}

bool ReadFileHead(const std::string& path, size_t maxBytes, std::string* out,
                  bool* truncated) {
  out->clear();
  *truncated = false;
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  // Checked on the open descriptor, so type and size belong to the very file being read, even if
  // the path is renamed meanwhile.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return false;
  }
  size_t want = static_cast<size_t>(st.st_size) < maxBytes
                    ? static_cast<size_t>(st.st_size)
                    : maxBytes;
  out->resize(want);
  size_t got = 0;
  while (got < want) {
    ssize_t n = read(fd, &(*out)[got], want - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      close(fd);
      out->clear();
      return false;
    }
    // The file shrank after fstat; what was read is kept.
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  out->resize(got);
  // Only a full buffer leaves the question open. With maxBytes 4, a 10-byte file yields a fifth
  // byte and is truncated; a 4-byte file yields none.
  if (got == maxBytes) {
    char extra;
    ssize_t n = read(fd, &extra, 1);
    *truncated = n > 0;
  }
  close(fd);
  return true;
}

// The file is written over and then cut to the new length rather than
// emptied first: some file systems write a file emptied and written again
// to disk at once when it is closed, which would cost a search its time.
bool WriteWholeFile(const std::string& path, const std::string& data) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  bool ok = true;
  size_t done = 0;
  while (ok && done < data.size()) {
    ssize_t n = write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A write of zero bytes counts as failure, or the loop might never end.
    ok = n > 0;
    if (ok) done += static_cast<size_t>(n);
  }
  // Writing 4 bytes over an old 10 leaves 6 stale ones, which this cuts off.
  ok = ok && ftruncate(fd, static_cast<off_t>(data.size())) == 0;
  // close stands first so that it runs even after a failure; its own error fails the write too.
  ok = (close(fd) == 0) && ok;
  return ok;
}

bool RemoveFileIfPresent(const std::string& path) {
  return unlink(path.c_str()) == 0 || errno == ENOENT;
}

bool RenameFile(const std::string& from, const std::string& to) {
  // An existing target is replaced in one step; both paths must be on the same file system.
  return rename(from.c_str(), to.c_str()) == 0;
}

bool MakeFolder(const std::string& path) {
  if (mkdir(path.c_str(), 0777) == 0) return true;
  FileInfo info;
  // Whatever made mkdir fail, a folder already there is success; a plain file of that name is not.
  return StatPath(path, &info) && info.isDir;
}

uint64_t FreeSpace(const std::string& path) {
  struct statvfs vfs;
  if (statvfs(path.c_str(), &vfs) != 0) return 0;
  // f_bavail counts blocks open to unprivileged users, in units of f_frsize: 1000 blocks of 4096
  // give 4096000.
  return static_cast<uint64_t>(vfs.f_bavail) * vfs.f_frsize;
}

int ProcessId() { return static_cast<int>(getpid()); }

void ReleaseFreeMemory() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

std::string JoinPath(const std::string& folder, const std::string& name) {
  // An empty folder must not add a separator, which would turn a relative name into a path from
  // the root.
  if (folder.empty()) return name;
  std::string path;
  path.reserve(folder.size() + 1 + name.size());
  path += folder;
  if (folder.back() != kPathSeparator) path += kPathSeparator;
  path += name;
  return path;
}

void SplitPath(const std::string& path, std::string* folder,
               std::string* name) {
  // "/b" gives "/" and "b"; "a/" gives "a" and an empty name. `folder` must not point at `path`
  // itself, which is read again after it is set.
  size_t cut = path.rfind(kPathSeparator);
  if (cut == std::string::npos) {
    folder->clear();
    *name = path;
    return;
  }
  *folder = cut == 0 ? path.substr(0, 1) : path.substr(0, cut);
  *name = path.substr(cut + 1);
}

std::string TrimSeparators(const std::string& path) {
  std::string out = path;
  while (out.size() > 1 && out.back() == kPathSeparator) out.pop_back();
  return out;
}

bool IsPathSeparator(char c) { return c == '/'; }

std::string NativeSeparators(std::string path) { return path; }

bool PathStartsWith(const std::string& path, const std::string& prefix) {
  // Bytes only, not whole components: "/a/bc" starts with "/a/b". A path shorter than the prefix
  // compares unequal.
  return path.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace dtss
