// Small helpers shared by the tests: a temporary folder of the test's own,
// a scoped environment variable and a registry of the test's own, on every
// platform (test_platform.h holds the system's side). Header-only; each
// object belongs to the test that made it. Not thread-safe (the
// environment is process-wide).
#ifndef IDXLIB_TESTING_TEST_SUPPORT_H_
#define IDXLIB_TESTING_TEST_SUPPORT_H_

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>
#include <utility>

#include <gtest/gtest.h>

// The system's side of these helpers: chosen by the build for the platform.
#include "test_platform.h"

namespace idxlib_testing {

// A fresh folder below `base` (a folder name ending in '/'; by default the
// test framework's temporary folder), removed with everything in it at
// destruction, also what a test locked with file modes. path() is empty when
// the folder could not be made (the failure is already reported).
class TempFolder {
 public:
  explicit TempFolder(const std::string& prefix = "idxlib_test",
                      const std::string& base = ::testing::TempDir()) {
    std::random_device seed;
    std::mt19937 pick(seed() ^ static_cast<unsigned>(ProcessId()));
    for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
      std::string candidate = base + prefix + "." + std::to_string(pick() % 1000000000u);
      std::error_code error;
      if (std::filesystem::create_directory(candidate, error) && !error) path_ = candidate;
    }
    if (path_.empty()) ADD_FAILURE() << "cannot make a temporary folder below " << base;
  }
  ~TempFolder() {
    if (path_.empty()) return;
    // Folders whose rights a test took away are opened up first, so that
    // the removal can empty them; an entry that cannot go is left behind
    // and the rest still goes.
    namespace fs = std::filesystem;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(path_, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
      std::error_code ignored;
      if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
      }
    }
    fs::remove_all(path_, error);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& path() const { return path_; }
  std::string Path(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// `folder` and `name` joined with the system's separator, as the library
// joins them.
inline std::string JoinPath(const std::string& folder, const std::string& name) {
  return folder + kPathSeparator + name;
}

// `path` with every '/' made the system's separator.
inline std::string SystemPath(std::string path) {
  for (char& c : path) {
    if (c == '/') c = kPathSeparator;
  }
  return path;
}

// Success when `actual` and `expected` are the same path once short names are
// read as their long names (on Windows the library hands the engine short
// names); spelling and separators must match. On POSIX the two are equal.
inline ::testing::AssertionResult SamePath(const std::string& actual, const std::string& expected) {
  if (LongPath(actual) == LongPath(expected)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "path \"" << actual << "\" (" << LongPath(actual)
                                       << ") is not \"" << expected << "\"";
}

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
  void Set(const char* value) { SetVariable(name_.c_str(), value); }
  void Set(const std::string& value) { Set(value.c_str()); }

 private:
  std::string name_;
  bool had_ = false;
  std::string old_;
};

// A registry of the test's own for the life of the object: on POSIX
// IDXLIB_REGISTRY names registry.db in a fresh temporary folder.
class ScopedRegistryStore {
 public:
  explicit ScopedRegistryStore(const std::string& prefix = "registry_test")
      : folder_(prefix), store_(folder_.Path("registry.db")), root_(store_) {}

  const TempFolder& folder() const { return folder_; }
  const std::string& store() const { return store_; }

  // Points IDXLIB_REGISTRY at `path` instead (still restored at the end).
  void Use(const std::string& path) { root_.Use(path); }

 private:
  TempFolder folder_;
  std::string store_;
  ScopedRegistryRoot root_;
};

}  // namespace idxlib_testing

#endif  // IDXLIB_TESTING_TEST_SUPPORT_H_
