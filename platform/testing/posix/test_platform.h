// The system calls behind the shared test helpers (test_support.h), POSIX
// side: environment variables, the test program's path and process id,
// loaded modules, pages without access, a registry of the test's own (a
// store file named by IDXLIB_REGISTRY), and child processes made by fork
// (POSIX only). Header only; not thread-safe.
#ifndef IDXLIB_TESTING_TEST_PLATFORM_H_
#define IDXLIB_TESTING_TEST_PLATFORM_H_

#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

// The calling convention of the system's own functions (for pointers to
// the ones ProcessFunction finds).
#define IDXLIB_TEST_SYSTEM_CALL 

namespace idxlib_testing {

// Sets `name` to `value` in the process's environment, or clears it for a
// null value.
inline void SetVariable(const char* name, const char* value) {
  if (value != nullptr) {
    setenv(name, value, 1);
  } else {
    unsetenv(name);
  }
}

inline int ProcessId() { return static_cast<int>(getpid()); }

// The full path of the running test program ("" when it cannot be read).
inline std::string ProgramPath() {
  char path[PATH_MAX];
  ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
  return length > 0 ? std::string(path, static_cast<size_t>(length)) : std::string();
}

// A module loaded from `path` (null on failure, with the reason in `why`),
// its exported functions by name, and its release.
inline void* LoadModule(const std::string& path, std::string* why) {
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr && why != nullptr) *why = dlerror();
  return module;
}
inline void* ModuleFunction(void* module, const char* name) { return dlsym(module, name); }
inline void ReleaseModule(void* module) { dlclose(module); }
// The file name of module `stem` ("dtsdll": libdtsdll.so).
inline std::string ModuleFileName(const std::string& stem) { return "lib" + stem + ".so"; }
// A function of the modules already in the process, by name (null: none).
inline void* ProcessFunction(const char* name) { return dlsym(RTLD_DEFAULT, name); }

// `count` pages of fresh memory that the test may read and write, followed
// by one page without any access; Protect makes the writable pages read
// only or writable again. data() is null when the pages cannot be had.
class GuardedPages {
 public:
  explicit GuardedPages(size_t count = 1)
      : page_(static_cast<size_t>(sysconf(_SC_PAGESIZE))), size_(page_ * (count + 1)) {
    void* mapped = mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) return;
    data_ = static_cast<char*>(mapped);
    if (mprotect(data_ + page_ * count, page_, PROT_NONE) != 0) {
      munmap(data_, size_);
      data_ = nullptr;
    }
  }
  ~GuardedPages() {
    if (data_ != nullptr) munmap(data_, size_);
  }
  GuardedPages(const GuardedPages&) = delete;
  GuardedPages& operator=(const GuardedPages&) = delete;

  char* data() const { return data_; }
  // The first byte of the page without access.
  char* end() const { return data_ == nullptr ? nullptr : data_ + size_ - page_; }
  size_t page() const { return page_; }
  bool Protect(bool writable) {
    return mprotect(data_, size_ - page_, writable ? PROT_READ | PROT_WRITE : PROT_READ) == 0;
  }

 private:
  size_t page_;
  size_t size_;
  char* data_ = nullptr;
};

// Sets the last access and write times of the file at `path` to `seconds`
// and `nanoseconds` since 1970 (UTC); false when it cannot.
inline bool SetFileTimes(const std::string& path, int64_t seconds, long nanoseconds) {
  const struct timespec times[2] = {{static_cast<time_t>(seconds), nanoseconds},
                                    {static_cast<time_t>(seconds), nanoseconds}};
  return utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

// The separator the library joins paths with.
constexpr char kPathSeparator = '/';

// A path's only form (POSIX names have no short form).
inline std::string LongPath(const std::string& path) { return path; }

// True where system texts (file contents read through the profile calls,
// names) may hold any bytes.
constexpr bool kSystemTextMayHoldAnyBytes = true;

// True where the registry takes key names longer than 255 characters.
constexpr bool kKeyNamesMayBeLong = true;

// True where '/' in a registry key path separates keys, as '\' does.
constexpr bool kKeyPathsSplitAtSlash = true;

// True where a file name may hold any character but the separator.
constexpr bool kNamesMayHoldAnyCharacter = true;

// True where the file system folds the case of names.
constexpr bool kNamesFoldCase = false;

// True where a file that another handle holds open, or a folder that holds
// one, may be renamed, also over an existing file.
constexpr bool kOpenFilesMayBeRenamed = true;

// The build folder that holds the libraries.
constexpr const char* kLibraryFolderName = "lib";

// True where a library that cannot make its index base directory beside
// itself takes one in the user's data folder ($XDG_DATA_HOME, ~/.local/share).
constexpr bool kBaseDirFallsBackToTheDataFolder = true;

// True where a file name may end in a blank.
constexpr bool kNamesMayEndInABlank = true;

// True where a test may make symbolic links.
constexpr bool kHasSymbolicLinks = true;

// True where the registry is a store file that a test can point elsewhere
// or spoil (IDXLIB_REGISTRY).
constexpr bool kRegistryIsAStoreFile = true;

// Points the registry of this process at a store of the test's own,
// `store` (a file that may not exist yet), for the life of the object.
class ScopedRegistryRoot {
 public:
  explicit ScopedRegistryRoot(const std::string& store) {
    const char* old = getenv("IDXLIB_REGISTRY");
    had_ = old != nullptr;
    if (had_) old_ = old;
    Use(store);
  }
  ~ScopedRegistryRoot() { SetVariable("IDXLIB_REGISTRY", had_ ? old_.c_str() : nullptr); }
  ScopedRegistryRoot(const ScopedRegistryRoot&) = delete;
  ScopedRegistryRoot& operator=(const ScopedRegistryRoot&) = delete;

  // Uses the store at `path` instead (the old one comes back at the end).
  void Use(const std::string& path) { SetVariable("IDXLIB_REGISTRY", path.c_str()); }

 private:
  bool had_ = false;
  std::string old_;
};

// The exit code of child process `pid` once it has ended; -1 when it was
// killed by a signal or cannot be waited for.
inline int WaitForExit(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs `body` in a forked child whose exit code is what body returns; gives
// that code, or -1 when the child could not be made or did not exit. The
// child ends with _exit: it runs none of the exit handlers or test-framework
// teardown that it inherited from the parent.
template <typename Body>
int RunInChild(Body&& body) {
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) _exit(std::forward<Body>(body)());
  return WaitForExit(pid);
}

}  // namespace idxlib_testing

#endif  // IDXLIB_TESTING_TEST_PLATFORM_H_
