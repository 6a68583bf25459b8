// Small helpers shared by the platform tests: a temporary folder of the
// test's own, a scoped environment variable, a registry store of the test's
// own, and child processes. Header-only; each object belongs to the test that
// made it. Not thread-safe (the environment is process-wide).
#ifndef IDXLIB_TESTING_TEST_SUPPORT_H_
#define IDXLIB_TESTING_TEST_SUPPORT_H_

#include <ftw.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include <gtest/gtest.h>

namespace idxlib_testing {

// A fresh folder below `base` (a folder name ending in '/'; by default the
// test framework's temporary folder), removed with everything in it at
// destruction, also what a test locked with file modes. path() is empty when
// the folder could not be made (the failure is already reported).
class TempFolder {
 public:
  explicit TempFolder(const std::string& prefix = "idxlib_test",
                      const std::string& base = ::testing::TempDir()) {
    std::string pattern = base + prefix + ".XXXXXX";
    if (mkdtemp(&pattern[0]) != nullptr) {
      path_ = pattern;
    } else {
      ADD_FAILURE() << "cannot make a temporary folder from " << pattern;
    }
  }
  ~TempFolder() {
    if (path_.empty()) return;
    // Folders whose rights a test took away are opened up first, so that
    // the second walk can empty and remove them.
    nftw(path_.c_str(), OpenUpFolder, 16, FTW_PHYS);
    nftw(path_.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& path() const { return path_; }
  std::string Path(const std::string& name) const { return path_ + "/" + name; }

 private:
  static int OpenUpFolder(const char* path, const struct stat* info, int, struct FTW*) {
    if (info != nullptr && S_ISDIR(info->st_mode)) chmod(path, 0700);
    return 0;
  }
  // Goes on past an entry it cannot remove, so that the rest still goes.
  static int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) {
    remove(path);
    return 0;
  }

  std::string path_;
};

// Sets (or, for a null value, clears) one environment variable for the life
// of the object, then restores what was there.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    const char* old = std::getenv(name);
    had_ = old != nullptr;
    if (had_) old_ = old;
    Set(value);
  }
  ScopedEnv(const char* name, const std::string& value) : ScopedEnv(name, value.c_str()) {}
  ~ScopedEnv() { Set(had_ ? old_.c_str() : nullptr); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

  // Changes the value while the object lives; it is still restored at the end.
  void Set(const char* value) {
    if (value != nullptr) {
      setenv(name_.c_str(), value, 1);
    } else {
      unsetenv(name_.c_str());
    }
  }
  void Set(const std::string& value) { Set(value.c_str()); }

 private:
  std::string name_;
  bool had_ = false;
  std::string old_;
};

// A registry store of the test's own: IDXLIB_REGISTRY names registry.db in a
// fresh temporary folder for the life of the object.
class ScopedRegistryStore {
 public:
  explicit ScopedRegistryStore(const std::string& prefix = "registry_test")
      : folder_(prefix), store_(folder_.Path("registry.db")), variable_("IDXLIB_REGISTRY", store_) {}

  const TempFolder& folder() const { return folder_; }
  const std::string& store() const { return store_; }

  // Points IDXLIB_REGISTRY at `path` instead (still restored at the end).
  void Use(const std::string& path) { variable_.Set(path); }

 private:
  TempFolder folder_;
  std::string store_;
  ScopedEnv variable_;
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

#endif  // IDXLIB_TESTING_TEST_SUPPORT_H_
