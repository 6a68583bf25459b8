// The switch and the platform functions it stands in front of. Each stand-in
// asks the switch whether this call fails; if not, it calls the platform
// library's own function, found once with dlsym(RTLD_NEXT).
#include "fault_switch.h"

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

#include "win32/win32.h"

namespace fault {
namespace {

struct State {
  std::atomic<bool> armed{false};
  Family family = Family::kFile;
  long fail_at = 0;
  bool persistent = false;
  const char* only = nullptr;
  pthread_t thread{};
  std::atomic<long> calls{0};
  std::atomic<long> failures{0};
  std::atomic<const char*> first_failed{""};
};

State& GetState() {
  static State state;
  return state;
}

// True when this call of `family` is to fail.
bool ShouldFail(Family family, const char* function) {
  State& state = GetState();
  // The flag is read first: its acquire pairs with the release at the end of Arm, which makes the
  // plain fields set there visible here. A call turned away by any of these tests is not counted,
  // so it cannot shift which call fails.
  if (!state.armed.load(std::memory_order_acquire) || state.family != family ||
      !pthread_equal(state.thread, pthread_self()) ||
      (state.only != nullptr && std::strcmp(state.only, function) != 0)) {
    return false;
  }
  const long call = ++state.calls;
  // With fail_at 3, calls 1 and 2 pass and call 3 fails; call 4 passes again unless persistent is
  // set, and then it fails like every later one.
  const bool fail = call == state.fail_at || (state.persistent && call > state.fail_at);
  if (fail && ++state.failures == 1) state.first_failed = function;
  return fail;
}

// The platform library's own definition of `name`.
template <typename Function>
Function Next(const char* name) {
  void* found = dlsym(RTLD_NEXT, name);
  if (found == nullptr) {
    std::fprintf(stderr, "fault switch: no platform function %s\n", name);
    std::abort();
  }
  return reinterpret_cast<Function>(found);
}

}  // namespace

const char* FamilyName(Family family) {
  switch (family) {
    case Family::kFile: return "file";
    case Family::kRegistry: return "registry";
    case Family::kAllocation: return "allocation";
  }
  // Reached only by a value outside the enumerators. With no default case, a compiler can warn
  // when a new family is not handled above.
  return "?";
}

// Lowers the flag before touching the settings and raises it last, so that a thread which sees it
// raised also sees the new values. `only` is kept as a pointer and compared by ShouldFail on later
// calls: its text must stay valid while the switch is armed.
void Arm(Family family, long fail_at, bool persistent, const char* only) {
  State& state = GetState();
  state.armed.store(false, std::memory_order_release);
  state.family = family;
  state.fail_at = fail_at;
  state.persistent = persistent;
  state.only = only;
  state.thread = pthread_self();
  state.calls = 0;
  state.failures = 0;
  state.first_failed = "";
  state.armed.store(true, std::memory_order_release);
}

void Disarm() { GetState().armed.store(false, std::memory_order_release); }

long Calls() { return GetState().calls.load(); }
long Failures() { return GetState().failures.load(); }
const char* FirstFailed() { return GetState().first_failed.load(); }

}  // namespace fault

using fault::Family;
using fault::Next;
using fault::ShouldFail;

// The platform function of the same name, resolved on first use.
#define PLATFORM(name) static const auto platform = Next<decltype(&::name)>(#name)

extern "C" {

// --- files -----------------------------------------------------------------

HANDLE WINAPI CreateFileA(LPCSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                          DWORD disposition, DWORD flags, HANDLE template_file) {
  // Resolved before the switch is asked, so a missing platform function aborts even on a call that
  // is to fail.
  PLATFORM(CreateFileA);
  if (ShouldFail(Family::kFile, "CreateFileA")) {
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  return platform(path, access, share, security, disposition, flags, template_file);
}

BOOL WINAPI ReadFile(HANDLE file, LPVOID buffer, DWORD size, LPDWORD read,
                     LPOVERLAPPED overlapped) {
  PLATFORM(ReadFile);
  if (ShouldFail(Family::kFile, "ReadFile")) {
    // Callers that go by the byte count must not see a stale one. The pointer may be null, as
    // Win32 allows for overlapped reads.
    if (read != nullptr) *read = 0;
    SetLastError(ERROR_READ_FAULT);
    return FALSE;
  }
  return platform(file, buffer, size, read, overlapped);
}

// A failed write is a torn one, as on a disk that fills up: the first half
// reaches the file and is reported, the rest does not.
BOOL WINAPI WriteFile(HANDLE file, LPCVOID buffer, DWORD size, LPDWORD written,
                      LPOVERLAPPED overlapped) {
  PLATFORM(WriteFile);
  if (ShouldFail(Family::kFile, "WriteFile")) {
    DWORD done = 0;
    // For a size of 9 the first 4 bytes are written and reported; for 1 or 0 the half is 0, the
    // platform is not called and the count stays 0.
    if (size / 2 > 0) platform(file, buffer, size / 2, &done, overlapped);
    if (written != nullptr) *written = done;
    // Set after the partial write, which may itself change the last error.
    SetLastError(ERROR_DISK_FULL);
    return FALSE;
  }
  return platform(file, buffer, size, written, overlapped);
}

BOOL WINAPI DeleteFileA(LPCSTR path) {
  PLATFORM(DeleteFileA);
  if (ShouldFail(Family::kFile, "DeleteFileA")) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  return platform(path);
}

BOOL WINAPI CreateDirectoryA(LPCSTR path, LPSECURITY_ATTRIBUTES security) {
  PLATFORM(CreateDirectoryA);
  if (ShouldFail(Family::kFile, "CreateDirectoryA")) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  return platform(path, security);
}

BOOL WINAPI RemoveDirectoryA(LPCSTR path) {
  PLATFORM(RemoveDirectoryA);
  if (ShouldFail(Family::kFile, "RemoveDirectoryA")) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  return platform(path);
}

DWORD WINAPI GetFileAttributesA(LPCSTR path) {
  PLATFORM(GetFileAttributesA);
  if (ShouldFail(Family::kFile, "GetFileAttributesA")) {
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_FILE_ATTRIBUTES;
  }
  return platform(path);
}

DWORD W32_GetPathKindA(LPCSTR path) {
  PLATFORM(W32_GetPathKindA);
  if (ShouldFail(Family::kFile, "W32_GetPathKindA")) {
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_FILE_ATTRIBUTES;
  }
  return platform(path);
}

DWORD W32_GetPathKindAndTimeA(LPCSTR path, FILETIME* last_write) {
  PLATFORM(W32_GetPathKindAndTimeA);
  if (ShouldFail(Family::kFile, "W32_GetPathKindAndTimeA")) {
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_FILE_ATTRIBUTES;
  }
  return platform(path, last_write);
}

DWORD WINAPI GetShortPathNameA(LPCSTR long_path, LPSTR short_path, DWORD size) {
  PLATFORM(GetShortPathNameA);
  if (ShouldFail(Family::kFile, "GetShortPathNameA")) {
    SetLastError(ERROR_ACCESS_DENIED);
    return 0;
  }
  return platform(long_path, short_path, size);
}

HANDLE WINAPI FindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA data) {
  PLATFORM(FindFirstFileA);
  if (ShouldFail(Family::kFile, "FindFirstFileA")) {
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  return platform(pattern, data);
}

BOOL WINAPI FindNextFileA(HANDLE find, LPWIN32_FIND_DATAA data) {
  PLATFORM(FindNextFileA);
  if (ShouldFail(Family::kFile, "FindNextFileA")) {
    // Differs from ERROR_NO_MORE_FILES, the normal end of a search, so a caller can tell a listing
    // cut short from a complete one. The search handle stays open and is still the caller's to
    // close.
    SetLastError(ERROR_READ_FAULT);
    return FALSE;
  }
  return platform(find, data);
}

// A profile file that is there but cannot be read reads as missing (the
// default) and sets the last error.
DWORD WINAPI GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR default_value,
                                      LPSTR buffer, DWORD size, LPCSTR file) {
  PLATFORM(GetPrivateProfileStringA);
  if (ShouldFail(Family::kFile, "GetPrivateProfileStringA")) {
    DWORD copied = platform(section, key, default_value, buffer, size, "");
    // Must follow the platform call, which may set the last error itself.
    SetLastError(ERROR_READ_FAULT);
    return copied;
  }
  return platform(section, key, default_value, buffer, size, file);
}

UINT WINAPI GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT default_value, LPCSTR file) {
  PLATFORM(GetPrivateProfileIntA);
  if (ShouldFail(Family::kFile, "GetPrivateProfileIntA")) {
    SetLastError(ERROR_READ_FAULT);
    // The default comes back as unsigned, so -1 becomes 4294967295. Only the last error tells this
    // result from a value that was read.
    return static_cast<UINT>(default_value);
  }
  return platform(section, key, default_value, file);
}

// --- registry --------------------------------------------------------------

LSTATUS WINAPI RegCreateKeyExA(HKEY key, LPCSTR sub_key, DWORD reserved, LPSTR key_class,
                               DWORD options, REGSAM desired, LPSECURITY_ATTRIBUTES security,
                               PHKEY result, LPDWORD disposition) {
  PLATFORM(RegCreateKeyExA);
  if (ShouldFail(Family::kRegistry, "RegCreateKeyExA")) {
    // Leaves no old handle behind that a caller could use or close by mistake. Registry functions
    // return their error code directly, so the last error is not set.
    if (result != nullptr) *result = nullptr;
    return ERROR_REGISTRY_IO_FAILED;
  }
  return platform(key, sub_key, reserved, key_class, options, desired, security, result,
                  disposition);
}

LSTATUS WINAPI RegOpenKeyExA(HKEY key, LPCSTR sub_key, DWORD options, REGSAM desired,
                             PHKEY result) {
  PLATFORM(RegOpenKeyExA);
  if (ShouldFail(Family::kRegistry, "RegOpenKeyExA")) {
    if (result != nullptr) *result = nullptr;
    return ERROR_REGISTRY_IO_FAILED;
  }
  return platform(key, sub_key, options, desired, result);
}

LSTATUS WINAPI RegQueryValueExA(HKEY key, LPCSTR name, LPDWORD reserved, LPDWORD type,
                                LPBYTE data, LPDWORD data_size) {
  PLATFORM(RegQueryValueExA);
  // Type, data and size keep what the caller put there; they mean nothing after this status.
  if (ShouldFail(Family::kRegistry, "RegQueryValueExA")) return ERROR_REGISTRY_IO_FAILED;
  return platform(key, name, reserved, type, data, data_size);
}

LSTATUS WINAPI RegSetValueExA(HKEY key, LPCSTR name, DWORD reserved, DWORD type,
                              const BYTE* data, DWORD data_size) {
  PLATFORM(RegSetValueExA);
  if (ShouldFail(Family::kRegistry, "RegSetValueExA")) return ERROR_REGISTRY_IO_FAILED;
  return platform(key, name, reserved, type, data, data_size);
}

LSTATUS WINAPI RegDeleteValueA(HKEY key, LPCSTR name) {
  PLATFORM(RegDeleteValueA);
  if (ShouldFail(Family::kRegistry, "RegDeleteValueA")) return ERROR_REGISTRY_IO_FAILED;
  return platform(key, name);
}

LSTATUS WINAPI RegEnumKeyA(HKEY key, DWORD index, LPSTR name, DWORD name_size) {
  PLATFORM(RegEnumKeyA);
  // Not ERROR_NO_MORE_ITEMS, so a loop over subkeys can tell this failure from the end of the
  // list.
  if (ShouldFail(Family::kRegistry, "RegEnumKeyA")) return ERROR_REGISTRY_IO_FAILED;
  return platform(key, index, name, name_size);
}

LSTATUS WINAPI RegDeleteKeyA(HKEY key, LPCSTR sub_key) {
  PLATFORM(RegDeleteKeyA);
  if (ShouldFail(Family::kRegistry, "RegDeleteKeyA")) return ERROR_REGISTRY_IO_FAILED;
  return platform(key, sub_key);
}

// --- allocation ------------------------------------------------------------

HGLOBAL WINAPI GlobalAlloc(UINT flags, SIZE_T bytes) {
  PLATFORM(GlobalAlloc);
  if (ShouldFail(Family::kAllocation, "GlobalAlloc")) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  return platform(flags, bytes);
}

}  // extern "C"

// The allocations that ask for null instead of an exception. The run-time's
// own definitions (found by their linkage names) allocate what the switch
// lets through, so every block is freed by the delete that matches it. The
// size parameter is mangled as the type that std::size_t is on the target.
constexpr bool kSizeIsLong = std::is_same<std::size_t, unsigned long>::value;
void* operator new(std::size_t size, const std::nothrow_t& tag) noexcept {
  using NothrowNew = void* (*)(std::size_t, const std::nothrow_t&);
  // An operator has no plain name for PLATFORM to turn into a string, so its linkage name is
  // spelled out: `m` stands for unsigned long, `j` for unsigned int.
  static const NothrowNew platform = Next<NothrowNew>(kSizeIsLong ? "_ZnwmRKSt9nothrow_t" : "_ZnwjRKSt9nothrow_t");
  // Null is how this form reports failure; being noexcept, it could not let an exception out.
  if (ShouldFail(Family::kAllocation, "new(nothrow)")) return nullptr;
  return platform(size, tag);
}

void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
  using NothrowNew = void* (*)(std::size_t, const std::nothrow_t&);
  // The array form is a separate function with its own linkage name (`na` where the single form
  // has `nw`), and it counts under its own name for `only`.
  static const NothrowNew platform = Next<NothrowNew>(kSizeIsLong ? "_ZnamRKSt9nothrow_t" : "_ZnajRKSt9nothrow_t");
  if (ShouldFail(Family::kAllocation, "new[](nothrow)")) return nullptr;
  return platform(size, tag);
}
