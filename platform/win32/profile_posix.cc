// Private profile reading. Each state of a file is parsed once and kept
// while the file stays in that state (profile_snapshot.h): every call looks
// at the file again, so a file changed by another process is seen at once,
// and the keys of one call all come from one state of the file. A file too
// large to hold is read line by line (only the current line is held).
//
// The reading rules, as Windows applies them: a line ends at LF (a CR before
// it is dropped); blanks (spaces and tabs) around section names, keys and
// values do not count; a line starting with ';' is a comment; "[name]" starts
// a section; inside a section, "key = value" lines hold the entries and lines
// without '=' are skipped; one pair of enclosing quotes (both ' or both ")
// is removed from a value; names compare without regard to ASCII case; the
// first occurrence of a key wins, also across repeated sections of one name.
// Choices of this layer: a NUL byte ends its line (the rest of the line is
// ignored), a UTF-8 byte order mark at the start of the file is skipped, and
// a relative file name is taken from the current folder.

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "posix_error.h"
#include "profile_snapshot.h"
#include "win32/errors.h"
#include "win32/profile.h"

namespace win32 {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  }
  return true;
}

// Reads the lines of a file too large to hold, one at a time.
class ProfileStream {
 public:
  explicit ProfileStream(const char* path) : file_(OpenRegularFile(path)) {}
  ~ProfileStream() {
    free(buffer_);
    if (file_ != nullptr) fclose(file_);
  }
  ProfileStream(const ProfileStream&) = delete;
  ProfileStream& operator=(const ProfileStream&) = delete;

  // Lines are only read from regular files: a FIFO or a device could block
  // or never end.
  static FILE* OpenRegularFile(const char* path) {
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
      close(fd);
      return nullptr;
    }
    FILE* file = fdopen(fd, "rb");
    if (file == nullptr) close(fd);
    return file;
  }

  bool IsOpen() const { return file_ != nullptr; }
  // True when reading stopped at an error, not at the end of the file.
  bool Failed() const { return file_ != nullptr && ferror(file_) != 0; }

  bool Next(ProfileLine* line) {
    if (file_ == nullptr) return false;
    ssize_t length = getline(&buffer_, &capacity_, file_);
    if (length < 0) return false;
    *line = ParseProfileLine(
        CleanProfileLine(std::string_view(buffer_, static_cast<size_t>(length)), first_));
    first_ = false;
    return true;
  }

 private:
  FILE* file_;
  char* buffer_ = nullptr;
  size_t capacity_ = 0;
  bool first_ = true;
};

// Sets the last error for a file that yields no lines: ERROR_FILE_NOT_FOUND
// or ERROR_PATH_NOT_FOUND when it is not there, another code when it is
// there but cannot be read (a folder, a device, no permission).
void SetNoLinesError(const char* path) {
  struct stat info;
  if (path == nullptr || stat(path, &info) != 0) {
    SetLastError(path == nullptr ? ERROR_FILE_NOT_FOUND : Win32ErrorFromErrno(errno));
  } else if (!S_ISREG(info.st_mode)) {
    SetLastError(ERROR_ACCESS_DENIED);
  } else if (access(path, R_OK) != 0) {
    SetLastErrorFromErrno();
  } else {
    SetLastError(ERROR_READ_FAULT);
  }
}

// Calls visit(line) for each line of the file, in order, until it returns
// false; a file that cannot be read has no lines and sets the last error
// (SetNoLinesError). A file read to its end leaves the last error as it was.
template <typename Visit>
void VisitLines(const char* path, Visit visit) {
  std::shared_ptr<const ProfileSnapshot> snapshot;
  switch (GetProfileSnapshot(path, &snapshot)) {
    case ProfileSource::kNoLines:
      SetNoLinesError(path);
      return;
    case ProfileSource::kSnapshot:
      for (const ProfileLine& line : snapshot->lines) {
        if (!visit(line)) return;
      }
      return;
    case ProfileSource::kStream: {
      ProfileStream stream(path);
      if (!stream.IsOpen()) {
        SetNoLinesError(path);
        return;
      }
      ProfileLine line;
      while (stream.Next(&line)) {
        if (!visit(line)) return;
      }
      if (stream.Failed()) SetLastError(ERROR_READ_FAULT);
      return;
    }
  }
}

// Finds the value of key in section; false when the file, section or key is
// missing.
bool FindValue(const char* path, std::string_view section, std::string_view key,
               std::string* value) {
  bool in_section = false;
  bool found = false;
  VisitLines(path, [&](const ProfileLine& line) {
    if (line.kind == ProfileLineKind::kSection) {
      in_section = EqualNoCase(line.name, section);
    } else if (in_section && line.kind == ProfileLineKind::kEntry &&
               EqualNoCase(line.name, key)) {
      value->assign(line.value);
      found = true;
    }
    return !found;
  });
  return found;
}

// Collects names, each once (without regard to case) in the spelling of its
// first occurrence.
class NameList {
 public:
  void Add(std::string_view name) {
    // An empty name would end the null-separated list early.
    if (name.empty()) return;
    std::string folded(name);
    for (char& c : folded) c = FoldAscii(c);
    if (seen_.insert(std::move(folded)).second) names_.emplace_back(name);
  }
  const std::vector<std::string>& names() const { return names_; }

 private:
  std::vector<std::string> names_;
  std::unordered_set<std::string> seen_;
};

// The section names of the file (section null) or the keys of one section,
// each once, in the order and spelling of their first occurrence.
std::vector<std::string> ListNames(const char* path, const char* section) {
  NameList list;
  bool in_section = false;
  VisitLines(path, [&](const ProfileLine& line) {
    if (line.kind == ProfileLineKind::kSection) {
      if (section == nullptr) list.Add(line.name);
      in_section = section != nullptr && EqualNoCase(line.name, section);
    } else if (in_section && line.kind == ProfileLineKind::kEntry) {
      list.Add(line.name);
    }
    return true;
  });
  return list.names();
}

// Copies text cut to size - 1 characters and a null; returns the characters
// copied. REQUIRES: buffer writable for size > 0 characters.
DWORD CopyText(std::string_view text, char* buffer, DWORD size) {
  size_t count = text.size() < size ? text.size() : size - 1;
  std::memcpy(buffer, text.data(), count);
  buffer[count] = '\0';
  return static_cast<DWORD>(count);
}

// Copies names as a list of null-terminated names ending in an extra null.
// A list that does not fit is cut to size - 2 characters and closed with two
// nulls, and the result is size - 2, as Windows does.
DWORD CopyList(const std::vector<std::string>& names, char* buffer, DWORD size) {
  std::string list;
  for (const std::string& name : names) {
    list += name;
    list += '\0';
  }
  const DWORD length = static_cast<DWORD>(list.size());
  list += '\0';
  // An empty list still ends in two nulls.
  if (names.empty()) list += '\0';
  if (list.size() <= size) {
    std::memcpy(buffer, list.data(), list.size());
    return length;
  }
  if (size < 2) {
    buffer[0] = '\0';
    return 0;
  }
  std::memcpy(buffer, list.data(), size - 2);
  buffer[size - 2] = '\0';
  buffer[size - 1] = '\0';
  return size - 2;
}

DWORD ReadProfileString(const char* section, const char* key, const char* default_value,
                        char* buffer, DWORD size, const char* file) {
  if (section == nullptr) return CopyList(ListNames(file, nullptr), buffer, size);
  if (key == nullptr) return CopyList(ListNames(file, section), buffer, size);
  std::string value;
  if (FindValue(file, section, key, &value)) return CopyText(value, buffer, size);
  std::string_view fallback = default_value == nullptr ? "" : default_value;
  // Windows drops the default's trailing blanks.
  while (!fallback.empty() && IsBlank(fallback.back())) fallback.remove_suffix(1);
  return CopyText(fallback, buffer, size);
}

// Leading decimal digits with an optional sign, taken modulo 2^32 as the
// unsigned result is; 0 when there are no digits.
UINT ParseProfileInt(std::string_view text) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  UINT number = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    number = number * 10u + static_cast<UINT>(text[i] - '0');
  }
  return negative ? 0u - number : number;
}

}  // namespace
}  // namespace win32

extern "C" {

W32_API DWORD WINAPI GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR default_value,
                                              LPSTR buffer, DWORD size, LPCSTR file) {
  if (buffer == nullptr || size == 0) return 0;
  try {
    return win32::ReadProfileString(section, key, default_value, buffer, size, file);
  } catch (const std::bad_alloc&) {
    buffer[0] = '\0';
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
}

W32_API UINT WINAPI GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT default_value,
                                          LPCSTR file) {
  if (section == nullptr || key == nullptr) return static_cast<UINT>(default_value);
  try {
    std::string value;
    if (!win32::FindValue(file, section, key, &value)) return static_cast<UINT>(default_value);
    return win32::ParseProfileInt(value);
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return static_cast<UINT>(default_value);
  }
}

W32_API void WINAPI W32_BeginProfileReads(LPCSTR file) {
  try {
    win32::BeginProfileReads(file);
  } catch (...) {
    // Without the burst each read looks at the file, as always.
  }
}

W32_API void WINAPI W32_EndProfileReads(LPCSTR file) { win32::EndProfileReads(file); }

}  // extern "C"
