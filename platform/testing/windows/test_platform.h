// The system calls behind the shared test helpers (test_support.h), Windows
// side: environment variables, the test program's path and process id,
// loaded modules, pages without access, and a registry of the test's own
// (the predefined keys redirected to fresh keys of the current user).
// Header only; not thread-safe.
#ifndef IDXLIB_TESTING_TEST_PLATFORM_H_
#define IDXLIB_TESTING_TEST_PLATFORM_H_

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

// The calling convention of the system's own functions (for pointers to
// the ones ProcessFunction finds).
#define IDXLIB_TEST_SYSTEM_CALL WINAPI

namespace idxlib_testing {

// Sets `name` to `value` in the process's environment (the C library's,
// which getenv reads, and the system's, which child processes inherit), or
// clears it for a null value.
inline void SetVariable(const char* name, const char* value) {
  _putenv_s(name, value != nullptr ? value : "");
  SetEnvironmentVariableA(name, value);
}

inline int ProcessId() { return static_cast<int>(GetCurrentProcessId()); }

// The full path of the running test program ("" when it cannot be read).
inline std::string ProgramPath() {
  char path[MAX_PATH];
  DWORD length = GetModuleFileNameA(nullptr, path, sizeof(path));
  return length > 0 && length < sizeof(path) ? std::string(path, length) : std::string();
}

// A module loaded from `path` (null on failure, with the reason in `why`),
// its exported functions by name, and its release. A module loaded so is
// the one a later LoadLibraryA of its bare file name gets.
inline void* LoadModule(const std::string& path, std::string* why) {
  HMODULE module = LoadLibraryA(path.c_str());
  if (module == nullptr && why != nullptr) {
    *why = "LoadLibraryA error " + std::to_string(GetLastError());
  }
  return reinterpret_cast<void*>(module);
}
inline void* ModuleFunction(void* module, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name));
}
inline void ReleaseModule(void* module) { FreeLibrary(static_cast<HMODULE>(module)); }
// The file name of module `stem` ("dtsdll": dtsdll.dll).
inline std::string ModuleFileName(const std::string& stem) { return stem + ".dll"; }
// A function of the system modules already in the process, by name (null:
// none).
inline void* ProcessFunction(const char* name) {
  for (const char* module : {"user32.dll", "kernel32.dll"}) {
    HMODULE loaded = GetModuleHandleA(module);
    FARPROC found = loaded != nullptr ? GetProcAddress(loaded, name) : nullptr;
    if (found != nullptr) return reinterpret_cast<void*>(found);
  }
  return nullptr;
}

// `count` pages of fresh memory that the test may read and write, followed
// by one page without any access; Protect makes the writable pages read
// only or writable again. data() is null when the pages cannot be had.
class GuardedPages {
 public:
  explicit GuardedPages(size_t count = 1) : count_(count) {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    page_ = info.dwPageSize;
    void* mapped = VirtualAlloc(nullptr, page_ * (count + 1), MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (mapped == nullptr) return;
    data_ = static_cast<char*>(mapped);
    DWORD old = 0;
    if (!VirtualProtect(data_ + page_ * count, page_, PAGE_NOACCESS, &old)) {
      VirtualFree(data_, 0, MEM_RELEASE);
      data_ = nullptr;
    }
  }
  ~GuardedPages() {
    if (data_ != nullptr) VirtualFree(data_, 0, MEM_RELEASE);
  }
  GuardedPages(const GuardedPages&) = delete;
  GuardedPages& operator=(const GuardedPages&) = delete;

  char* data() const { return data_; }
  // The first byte of the page without access.
  char* end() const { return data_ == nullptr ? nullptr : data_ + page_ * count_; }
  size_t page() const { return page_; }
  bool Protect(bool writable) {
    DWORD old = 0;
    return VirtualProtect(data_, page_ * count_, writable ? PAGE_READWRITE : PAGE_READONLY, &old) != 0;
  }

 private:
  size_t count_;
  size_t page_ = 4096;
  char* data_ = nullptr;
};

// Sets the last access and write times of the file at `path` to `seconds`
// and `nanoseconds` since 1970 (UTC); false when it cannot.
inline bool SetFileTimes(const std::string& path, int64_t seconds, long nanoseconds) {
  HANDLE file = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  // 100 ns steps since 1601.
  const uint64_t ticks =
      static_cast<uint64_t>(seconds + INT64_C(11644473600)) * 10000000u + nanoseconds / 100;
  FILETIME time;
  time.dwLowDateTime = static_cast<DWORD>(ticks);
  time.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
  const bool set = SetFileTime(file, nullptr, &time, &time) != 0;
  CloseHandle(file);
  return set;
}

// The separator the library joins paths with.
constexpr char kPathSeparator = '\\';

// `path` with the short (8.3) names of what exists in it replaced by their
// long names, separators kept as written; the part that does not exist is
// kept as it is. The library hands the engine short names.
inline std::string LongPath(const std::string& path) {
  std::string head = path;
  std::string tail;
  while (!head.empty()) {
    const DWORD size = GetLongPathNameA(head.c_str(), nullptr, 0);
    if (size > 0) {
      std::string long_head(size, '\0');
      const DWORD length = GetLongPathNameA(head.c_str(), &long_head[0], size);
      if (length > 0 && length < size) return long_head.substr(0, length) + tail;
    }
    const size_t cut = head.find_last_of("\\/");
    if (cut == std::string::npos || cut == 0) break;
    tail = head.substr(cut) + tail;
    head.erase(cut);
  }
  return path;
}

// True where system texts (file contents read through the profile calls,
// names) may hold any bytes. Here the code page is UTF-8 and bytes that are
// not UTF-8 come back as U+FFFD.
constexpr bool kSystemTextMayHoldAnyBytes = false;

// True where the registry takes key names longer than 255 characters.
constexpr bool kKeyNamesMayBeLong = false;

// True where '/' in a registry key path separates keys (on Windows it is
// part of a name).
constexpr bool kKeyPathsSplitAtSlash = false;

// True where a file name may hold any character but the separator (here
// none of the control characters and none of < > : " | ? *).
constexpr bool kNamesMayHoldAnyCharacter = false;

// True where the file system folds the case of names.
constexpr bool kNamesFoldCase = true;

// True where a file that another handle holds open, or a folder that holds
// one, may be renamed, also over an existing file (Windows refuses both).
constexpr bool kOpenFilesMayBeRenamed = false;

// The build folder that holds the libraries (here beside the programs).
constexpr const char* kLibraryFolderName = "bin";

// True where a library that cannot make its index base directory beside
// itself takes one in the user's data folder (on Windows there is the one
// place beside the library).
constexpr bool kBaseDirFallsBackToTheDataFolder = false;

// True where a file name may end in a blank (Windows drops it).
constexpr bool kNamesMayEndInABlank = false;

// True where a test may make symbolic links (on Windows that takes a
// privilege that tests do not have).
constexpr bool kHasSymbolicLinks = false;

// True where the registry is a store file that a test can point elsewhere
// or spoil (IDXLIB_REGISTRY).
constexpr bool kRegistryIsAStoreFile = false;

// Redirects HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER of this process to
// fresh keys of its own below the current user's key for the life of the
// object, then deletes them with everything in them. IDXLIB_REGISTRY names
// the same keys meanwhile, so that an idx.exe the test starts uses them too
// (idx keeps its settings in the subkeys "machine" and "user" of the key
// that variable names). `store` (the POSIX store file) names nothing here.
class ScopedRegistryRoot {
 public:
  explicit ScopedRegistryRoot(const std::string& /*store*/) {
    static int made = 0;
    path_ = "Software\\idxlib-tests\\" + std::to_string(ProcessId()) + "-" +
            std::to_string(GetTickCount()) + "-" + std::to_string(++made);
    const char* old = std::getenv("IDXLIB_REGISTRY");
    had_ = old != nullptr;
    if (had_) old_ = old;
    if (!Redirect(HKEY_LOCAL_MACHINE, "machine", &machine_) ||
        !Redirect(HKEY_CURRENT_USER, "user", &user_)) {
      Restore();
      return;
    }
    SetVariable("IDXLIB_REGISTRY", ("HKEY_CURRENT_USER\\" + path_).c_str());
  }
  ~ScopedRegistryRoot() {
    Restore();
    SetVariable("IDXLIB_REGISTRY", had_ ? old_.c_str() : nullptr);
  }
  ScopedRegistryRoot(const ScopedRegistryRoot&) = delete;
  ScopedRegistryRoot& operator=(const ScopedRegistryRoot&) = delete;

  // A store path names nothing on Windows; the redirection stays.
  void Use(const std::string& /*path*/) {}

 private:
  bool Redirect(HKEY root, const char* name, HKEY* key) {
    const std::string path = path_ + "\\" + name;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_ALL_ACCESS, nullptr, key, nullptr) != ERROR_SUCCESS) {
      *key = nullptr;
      return false;
    }
    return RegOverridePredefKey(root, *key) == ERROR_SUCCESS;
  }
  void Restore() {
    RegOverridePredefKey(HKEY_LOCAL_MACHINE, nullptr);
    RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
    for (HKEY* key : {&machine_, &user_}) {
      if (*key != nullptr) RegCloseKey(*key);
      *key = nullptr;
    }
    RegDeleteTreeA(HKEY_CURRENT_USER, path_.c_str());
  }

  std::string path_;
  bool had_ = false;
  std::string old_;
  HKEY machine_ = nullptr;
  HKEY user_ = nullptr;
};

}  // namespace idxlib_testing

#endif  // IDXLIB_TESTING_TEST_PLATFORM_H_
