// The engine's file-system services on Windows. Paths are UTF-8 strings;
// every call goes through the wide-character API, so any name the file
// system holds is reached. A file's identity (device, inode) is its volume
// serial number and file index, which stay the same for every path that
// reaches the file, so the walker's loop and once-only checks hold.
#include <windows.h>

#include <algorithm>

#include "file_system.h"

namespace dtss {

const char kPathSeparator = '\\';
// The wide calls take MAX_PATH characters without the long-path prefix; a
// UTF-8 byte is at most one character, so this many bytes always fit.
const size_t kMaxPathBytes = MAX_PATH - 1;

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// False when the text is not valid UTF-8 (*out then empty).
bool ToWide(const std::string& text, std::wstring* out) {
  out->clear();
  if (text.empty()) return true;
  int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                              static_cast<int>(text.size()), nullptr, 0);
  if (n <= 0) return false;
  out->resize(static_cast<size_t>(n));
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                      static_cast<int>(text.size()), &(*out)[0], n);
  return true;
}

std::string ToUtf8(const wchar_t* text, size_t length) {
  if (length == 0) return std::string();
  int n = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length),
                              nullptr, 0, nullptr, nullptr);
  if (n <= 0) return std::string();
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), &out[0], n,
                      nullptr, nullptr);
  return out;
}

// Opens what the path names (links followed), folders included, for
// reading its attributes only; every sharing mode is granted, so the
// look never gets in another opener's way.
HANDLE OpenForAttributes(const std::wstring& path) {
  return CreateFileW(path.c_str(), 0,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                     nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                     nullptr);
}

void FromHandleInfo(const BY_HANDLE_FILE_INFORMATION& st, FileInfo* info) {
  info->isDir = (st.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  info->isFile = !info->isDir && (st.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) == 0;
  info->size = (static_cast<uint64_t>(st.nFileSizeHigh) << 32) | st.nFileSizeLow;
  // 100-nanosecond ticks; only compared, so the epoch does not matter.
  uint64_t ticks = (static_cast<uint64_t>(st.ftLastWriteTime.dwHighDateTime) << 32) |
                   st.ftLastWriteTime.dwLowDateTime;
  info->mtime = static_cast<int64_t>(ticks) * 100;
  info->device = st.dwVolumeSerialNumber;
  info->inode = (static_cast<uint64_t>(st.nFileIndexHigh) << 32) | st.nFileIndexLow;
}

bool StatWide(const std::wstring& path, FileInfo* info) {
  HANDLE file = OpenForAttributes(path);
  if (file == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION st;
  bool ok = GetFileInformationByHandle(file, &st) != 0;
  CloseHandle(file);
  if (ok) FromHandleInfo(st, info);
  return ok;
}

bool IsGoneError(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
         error == ERROR_CANT_RESOLVE_FILENAME;
}

}  // namespace

bool StatPath(const std::string& path, FileInfo* info) {
  std::wstring wide;
  return ToWide(path, &wide) && !wide.empty() && StatWide(wide, info);
}

bool RealPath(const std::string& path, std::string* out) {
  out->clear();
  std::wstring wide;
  if (!ToWide(path, &wide) || wide.empty()) return false;
  HANDLE file = OpenForAttributes(wide);
  if (file == INVALID_HANDLE_VALUE) return false;
  std::wstring resolved(MAX_PATH, L'\0');
  DWORD n = GetFinalPathNameByHandleW(file, &resolved[0],
                                      static_cast<DWORD>(resolved.size()),
                                      FILE_NAME_NORMALIZED);
  if (n >= resolved.size()) {
    resolved.resize(n + 1);
    n = GetFinalPathNameByHandleW(file, &resolved[0],
                                  static_cast<DWORD>(resolved.size()),
                                  FILE_NAME_NORMALIZED);
  }
  CloseHandle(file);
  if (n == 0 || n >= resolved.size()) return false;
  resolved.resize(n);
  // The answer carries the long-path prefix: \\?\C:\a or \\?\UNC\server\a.
  const std::wstring kUnc = L"\\\\?\\UNC\\";
  const std::wstring kLong = L"\\\\?\\";
  if (resolved.compare(0, kUnc.size(), kUnc) == 0) {
    resolved = L"\\\\" + resolved.substr(kUnc.size());
  } else if (resolved.compare(0, kLong.size(), kLong) == 0) {
    resolved = resolved.substr(kLong.size());
  }
  *out = ToUtf8(resolved.data(), resolved.size());
  return !out->empty();
}

namespace {

// Every entry of the folder at `folder` (a wide path), each looked at once.
bool ListWide(const std::wstring& folder, std::vector<DirEntry>* entries) {
  entries->clear();
  std::wstring prefix = folder;
  if (!prefix.empty() && prefix.back() != L'\\' && prefix.back() != L'/') prefix += L'\\';
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileExW((prefix + L"*").c_str(), FindExInfoBasic, &found,
                                 FindExSearchNameMatch, nullptr, 0);
  if (find == INVALID_HANDLE_VALUE) {
    // An empty folder still answers; a missing or unreadable one does not.
    return GetLastError() == ERROR_FILE_NOT_FOUND;
  }
  do {
    const wchar_t* n = found.cFileName;
    if (n[0] == L'.' && (n[1] == L'\0' || (n[1] == L'.' && n[2] == L'\0'))) continue;
    DirEntry entry;
    entry.name = ToUtf8(n, wcslen(n));
    entry.isLink = (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    if (StatWide(prefix + n, &entry.info)) {
      entry.statOk = true;
    } else {
      entry.gone = IsGoneError(GetLastError());
    }
    entries->push_back(std::move(entry));
  } while (FindNextFileW(find, &found));
  FindClose(find);
  // A fixed order, so that a walk and what it keeps do not depend on the
  // order in which the file system hands out names.
  std::sort(entries->begin(), entries->end(),
            [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  return true;
}

bool IsFolder(const std::wstring& path, bool followLinks) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  if (!followLinks && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return false;
  FileInfo info;
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) && StatWide(path, &info) && info.isDir;
}

}  // namespace

bool ListFolder(const std::string& folder, std::vector<DirEntry>* entries) {
  entries->clear();
  std::wstring wide;
  return ToWide(folder, &wide) && !wide.empty() && ListWide(wide, entries);
}

// Windows lists a folder by its path: the open folder is its wide path,
// checked to be a folder when it was opened.
void OpenFolder::Close() {
  if (handle_ != -1) delete reinterpret_cast<std::wstring*>(handle_);
  handle_ = -1;
}

bool OpenFolder::Open(const std::string& path) {
  Close();
  std::wstring wide;
  if (!ToWide(path, &wide) || wide.empty() || !IsFolder(wide, true)) return false;
  handle_ = reinterpret_cast<intptr_t>(new std::wstring(std::move(wide)));
  return true;
}

bool OpenFolder::OpenBelow(const OpenFolder& parent, const std::string& name,
                           const std::string& path) {
  Close();
  std::wstring wide;
  if (!parent.isOpen() || name.empty() || !ToWide(path, &wide) || !IsFolder(wide, false)) {
    return false;
  }
  handle_ = reinterpret_cast<intptr_t>(new std::wstring(std::move(wide)));
  return true;
}

bool OpenFolder::List(std::vector<DirEntry>* entries) const {
  return ListWide(*reinterpret_cast<const std::wstring*>(handle_), entries);
}

bool ReadFileHead(const std::string& path, size_t maxBytes, std::string* out,
                  bool* truncated) {
  out->clear();
  *truncated = false;
  std::wstring wide;
  if (!ToWide(path, &wide) || wide.empty()) return false;
  HANDLE file = CreateFileW(wide.c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size;
  if (GetFileType(file) != FILE_TYPE_DISK || !GetFileSizeEx(file, &size)) {
    CloseHandle(file);
    return false;
  }
  size_t want = static_cast<uint64_t>(size.QuadPart) < maxBytes
                    ? static_cast<size_t>(size.QuadPart)
                    : maxBytes;
  out->resize(want);
  size_t got = 0;
  while (got < want) {
    DWORD chunk = static_cast<DWORD>(std::min<size_t>(want - got, 1u << 30));
    DWORD n = 0;
    if (!ReadFile(file, &(*out)[got], chunk, &n, nullptr)) {
      CloseHandle(file);
      out->clear();
      return false;
    }
    if (n == 0) break;
    got += n;
  }
  out->resize(got);
  if (got == maxBytes) {
    char extra;
    DWORD n = 0;
    *truncated = ReadFile(file, &extra, 1, &n, nullptr) && n > 0;
  }
  CloseHandle(file);
  return true;
}

// The file is written over and then cut to the new length rather than
// emptied first, as on every system: a search reads its list files back
// while the context lives.
bool WriteWholeFile(const std::string& path, const std::string& data) {
  std::wstring wide;
  if (!ToWide(path, &wide) || wide.empty()) return false;
  HANDLE file = CreateFileW(wide.c_str(), GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  bool ok = true;
  size_t done = 0;
  while (ok && done < data.size()) {
    DWORD chunk = static_cast<DWORD>(std::min<size_t>(data.size() - done, 1u << 30));
    DWORD n = 0;
    ok = WriteFile(file, data.data() + done, chunk, &n, nullptr) && n > 0;
    if (ok) done += n;
  }
  ok = ok && SetEndOfFile(file);
  ok = CloseHandle(file) && ok;
  return ok;
}

bool RemoveFileIfPresent(const std::string& path) {
  std::wstring wide;
  if (!ToWide(path, &wide) || wide.empty()) return false;
  return DeleteFileW(wide.c_str()) || IsGoneError(GetLastError());
}

// Replaces the target in one step. A target that another handle holds
// open without delete sharing cannot be replaced on Windows: the rename
// then fails and both files stay as they were.
bool RenameFile(const std::string& from, const std::string& to) {
  std::wstring wideFrom, wideTo;
  if (!ToWide(from, &wideFrom) || !ToWide(to, &wideTo)) return false;
  return MoveFileExW(wideFrom.c_str(), wideTo.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

bool MakeFolder(const std::string& path) {
  std::wstring wide;
  if (!ToWide(path, &wide) || wide.empty()) return false;
  if (CreateDirectoryW(wide.c_str(), nullptr)) return true;
  FileInfo info;
  return StatWide(wide, &info) && info.isDir;
}

uint64_t FreeSpace(const std::string& path) {
  std::string folder = path;
  FileInfo info;
  if (StatPath(path, &info) && !info.isDir) {
    std::string name;
    SplitPath(path, &folder, &name);
  }
  std::wstring wide;
  if (!ToWide(folder, &wide) || wide.empty()) return 0;
  ULARGE_INTEGER available;
  if (!GetDiskFreeSpaceExW(wide.c_str(), &available, nullptr, nullptr)) return 0;
  return available.QuadPart;
}

int ProcessId() { return static_cast<int>(GetCurrentProcessId()); }

// The process heap hands freed pages back by itself.
void ReleaseFreeMemory() {}

std::string JoinPath(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  std::string path;
  path.reserve(folder.size() + 1 + name.size());
  path += folder;
  if (!IsSeparator(folder.back())) path += kPathSeparator;
  path += name;
  return path;
}

// Either separator splits; a root ("C:\", "\") stays with its separator.
void SplitPath(const std::string& path, std::string* folder,
               std::string* name) {
  size_t cut = path.find_last_of("\\/");
  if (cut == std::string::npos) {
    folder->clear();
    *name = path;
    return;
  }
  bool isRoot = cut == 0 || (cut == 2 && path[1] == ':');
  *folder = isRoot ? path.substr(0, cut + 1) : path.substr(0, cut);
  *name = path.substr(cut + 1);
}

std::string TrimSeparators(const std::string& path) {
  std::string out = path;
  while (out.size() > 1 && IsSeparator(out.back()) &&
         !(out.size() == 3 && out[1] == ':')) {
    out.pop_back();
  }
  return out;
}

bool IsPathSeparator(char c) { return IsSeparator(c); }

std::string NativeSeparators(std::string path) {
  for (char& c : path) {
    if (c == '/') c = kPathSeparator;
  }
  return path;
}

bool PathStartsWith(const std::string& path, const std::string& prefix) {
  if (path.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char a = path[i], b = prefix[i];
    if (IsSeparator(a) && IsSeparator(b)) continue;
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
    if (a != b) return false;
  }
  return true;
}

}  // namespace dtss
