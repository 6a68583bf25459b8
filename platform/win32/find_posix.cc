// GetFileAttributesA and the folder search FindFirstFileA, FindNextFileA,
// FindClose on POSIX folders.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <string>

#include "handle_table.h"
#include "posix_error.h"
#include "win32/errors.h"
#include "win32/files.h"

namespace win32 {
namespace {

constexpr int64_t kTicksPerSecond = 10000000;  // FILETIME counts 100 ns ticks
// Seconds between 1601-01-01 and 1970-01-01.
constexpr int64_t kEpochDifferenceSeconds = 11644473600LL;
// The last second whose ticks still fit a FILETIME (signed 64 bits, as
// Windows reads it).
constexpr int64_t kLastSeconds =
    std::numeric_limits<int64_t>::max() / kTicksPerSecond - kEpochDifferenceSeconds - 1;

FILETIME FileTimeFrom(const struct timespec& when) {
  // Times before 1601 cannot be told; they read as its start. Some file
  // systems keep times far past what a FILETIME holds; they read as its end.
  int64_t ticks = 0;
  if (when.tv_sec > kLastSeconds) {
    ticks = std::numeric_limits<int64_t>::max();
  } else if (when.tv_sec >= -kEpochDifferenceSeconds) {
    ticks = (static_cast<int64_t>(when.tv_sec) + kEpochDifferenceSeconds) * kTicksPerSecond +
            when.tv_nsec / 100;
  }
  FILETIME time;
  time.dwLowDateTime = static_cast<DWORD>(static_cast<uint64_t>(ticks) & 0xFFFFFFFFu);
  time.dwHighDateTime = static_cast<DWORD>(static_cast<uint64_t>(ticks) >> 32);
  return time;
}

// "Read-only" on POSIX means that we may not write it.
DWORD AttributesOf(const struct stat& st, bool writable) {
  DWORD attributes = 0;
  if (S_ISDIR(st.st_mode)) attributes |= FILE_ATTRIBUTE_DIRECTORY;
  if (!writable) attributes |= FILE_ATTRIBUTE_READONLY;
  return attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes;
}

// Describes `name` of the folder open as dirfd. A link is described by
// what it leads to; a dangling link as a plain file of its own.
bool Describe(int dirfd, const char* name, WIN32_FIND_DATAA* data) {
  struct stat st;
  bool writable;
  if (fstatat(dirfd, name, &st, 0) == 0) {
    writable = faccessat(dirfd, name, W_OK, AT_EACCESS) == 0;
  } else if (fstatat(dirfd, name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
    writable = true;
    st.st_mode = S_IFREG;
    st.st_size = 0;  // no data can be read through it
  } else {
    return false;  // gone since the folder was read
  }
  memset(data, 0, sizeof(*data));
  data->dwFileAttributes = AttributesOf(st, writable);
  // POSIX keeps no creation time; the last change of the data stands in.
  data->ftCreationTime = FileTimeFrom(st.st_mtim);
  data->ftLastAccessTime = FileTimeFrom(st.st_atim);
  data->ftLastWriteTime = FileTimeFrom(st.st_mtim);
  if (!S_ISDIR(st.st_mode)) {
    const uint64_t size = static_cast<uint64_t>(st.st_size);
    data->nFileSizeHigh = static_cast<DWORD>(size >> 32);
    data->nFileSizeLow = static_cast<DWORD>(size & 0xFFFFFFFFu);
  }
  memcpy(data->cFileName, name, strlen(name) + 1);
  return true;
}

class FindObject : public HandleObject {
 public:
  FindObject(DIR* folder, std::string pattern)
      : HandleObject(HandleKind::kFind), folder_(folder), pattern_(std::move(pattern)) {}
  ~FindObject() override { closedir(folder_); }

  // Fills *data with the next matching entry. False with the last error
  // set: ERROR_NO_MORE_FILES at the end.
  bool Next(WIN32_FIND_DATAA* data);

 private:
  std::mutex mutex_;
  DIR* const folder_;
  const std::string pattern_;
};

bool FindObject::Next(WIN32_FIND_DATAA* data) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (;;) {
    errno = 0;
    struct dirent* entry = readdir(folder_);
    if (entry == nullptr) {
      if (errno != 0) {
        SetLastErrorFromErrno();
      } else {
        SetLastError(ERROR_NO_MORE_FILES);
      }
      return false;
    }
    // Names that cFileName cannot hold are passed over, never cut.
    if (strlen(entry->d_name) > MAX_PATH - 1) continue;
    if (!W32_MatchDosPattern(pattern_.c_str(), entry->d_name)) continue;
    if (Describe(dirfd(folder_), entry->d_name, data)) return true;
  }
}

// The attributes of what `path` names; the read-only one only when asked
// (it costs a second look-up of the path). `last_write`, when given,
// receives its last modification (of a dangling link: the link's own).
DWORD PathAttributes(LPCSTR path, bool read_only_too, FILETIME* last_write) {
  if (path == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_FILE_ATTRIBUTES;
  }
  struct stat st;
  if (stat(path, &st) == 0) {
    if (last_write != nullptr) *last_write = FileTimeFrom(st.st_mtim);
    return AttributesOf(st, !read_only_too || faccessat(AT_FDCWD, path, W_OK, AT_EACCESS) == 0);
  }
  const int stat_error = errno;
  if (lstat(path, &st) == 0) {  // a dangling link
    if (last_write != nullptr) *last_write = FileTimeFrom(st.st_mtim);
    return FILE_ATTRIBUTE_NORMAL;
  }
  errno = stat_error;
  SetLastErrorFromErrno();
  return INVALID_FILE_ATTRIBUTES;
}

// The folder that a search pattern names: its text up to the last
// separator, the current folder when it has none.
std::string FolderOf(const char* pattern, const char* slash) {
  if (slash == nullptr) return ".";
  if (slash == pattern) return "/";
  return std::string(pattern, static_cast<size_t>(slash - pattern));
}

}  // namespace
}  // namespace win32

using win32::FindObject;

extern "C" {

W32_API DWORD WINAPI GetFileAttributesA(LPCSTR path) {
  return win32::PathAttributes(path, true, nullptr);
}

W32_API DWORD W32_GetPathKindA(LPCSTR path) { return win32::PathAttributes(path, false, nullptr); }

W32_API DWORD W32_GetPathKindAndTimeA(LPCSTR path, FILETIME* last_write) {
  return win32::PathAttributes(path, false, last_write);
}

W32_API HANDLE WINAPI FindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA data) {
  if (pattern == nullptr || data == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  const char* slash = strrchr(pattern, '/');
  const char* name_pattern = slash == nullptr ? pattern : slash + 1;
  if (*name_pattern == '\0') {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  std::shared_ptr<FindObject> object;
  DIR* dir = nullptr;
  try {
    dir = opendir(win32::FolderOf(pattern, slash).c_str());
    if (dir == nullptr) {
      // The folder itself is missing: a missing path, as on Windows.
      SetLastError(errno == ENOENT ? ERROR_PATH_NOT_FOUND : win32::Win32ErrorFromErrno(errno));
      return INVALID_HANDLE_VALUE;
    }
    object = std::make_shared<FindObject>(dir, std::string(name_pattern));
  } catch (const std::bad_alloc&) {
    if (dir != nullptr) closedir(dir);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return INVALID_HANDLE_VALUE;
  }
  if (!object->Next(data)) {
    if (GetLastError() == ERROR_NO_MORE_FILES) SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  HANDLE handle = win32::RegisterHandle(std::move(object));
  if (handle == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return INVALID_HANDLE_VALUE;
  }
  return handle;
}

W32_API BOOL WINAPI FindNextFileA(HANDLE find, LPWIN32_FIND_DATAA data) {
  if (data == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto object =
      std::static_pointer_cast<FindObject>(win32::LookupHandle(find, win32::HandleKind::kFind));
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return object->Next(data) ? TRUE : FALSE;
}

W32_API BOOL WINAPI FindClose(HANDLE find) {
  if (!win32::LookupHandle(find, win32::HandleKind::kFind)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return CloseHandle(find);
}

}  // extern "C"
