// Fixtures shared by the library's tests: a temporary folder of the test's
// own and a registry store inside it, named through IDXLIB_REGISTRY before
// the first registry call. Header-only: each test program is one source.
#ifndef IDXLIB_TESTS_TEST_SUPPORT_H_
#define IDXLIB_TESTS_TEST_SUPPORT_H_

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "idxlib/idxlib_c.h"
#include "win32/modules.h"

namespace idxlib_test {

// A fresh folder below the system's temporary folder, removed with all it
// holds when the object goes.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "idxlib-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& path() const { return path_; }
  std::string Path(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Every test of this fixture has a registry store and a folder of its own.
class IsolatedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(folder_.path().empty());
    ASSERT_EQ(setenv("IDXLIB_REGISTRY", folder_.Path("registry.db").c_str(), 1), 0);
  }

  TempFolder folder_;
};

// The library's module instance handle, found from one of its exports.
inline HINSTANCE LibraryInstance() {
  return W32_ModuleFromAddress(reinterpret_cast<const void*>(&INDEXDEF_New));
}

inline std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

}  // namespace idxlib_test

#endif  // IDXLIB_TESTS_TEST_SUPPORT_H_
