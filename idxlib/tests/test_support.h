// Helpers shared by the library's tests: a temporary folder of the test's
// own with a registry store inside it, file bytes, CSTRING texts and raw
// registry values. Header-only; each object belongs to the test that made
// it. Not thread-safe (the environment is process-wide).
#ifndef IDXLIB_TESTS_TEST_SUPPORT_H_
#define IDXLIB_TESTS_TEST_SUPPORT_H_

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

// The platform tests' helpers (TempFolder, ScopedEnv); the angle brackets
// keep this file from finding itself.
#include <test_support.h>

#include "baseutil/cstring.h"
#include "baseutil/util.h"
#include "idxlib/idxlib_c.h"
#include "win32/win32.h"

namespace idxlib_test {

using idxlib_testing::ScopedEnv;
using idxlib_testing::TempFolder;

// Every test of this fixture has a folder of its own and a registry of its
// own (on POSIX a store in that folder), set before the first registry call
// and given back when the test ends.
class IsolatedTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(folder_.path().empty()); }

  TempFolder folder_;

 private:
  idxlib_testing::ScopedRegistryRoot registry_{folder_.Path("registry.db")};
};

// The library's module instance handle, found from one of its exports.
inline HINSTANCE LibraryInstance() {
  return W32_ModuleFromAddress(reinterpret_cast<const void*>(&INDEXDEF_New));
}

inline std::string Text(const CSTRING& s) { return static_cast<const char*>(s); }

inline std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// The library's key and its definitions key, below HKEY_LOCAL_MACHINE.
const std::string kIndexingKeyPath = std::string(BASEUTIL_BASE_MACHINE_KEY) + "\\Indexing";
const std::string kDefinitionsKeyPath = kIndexingKeyPath + "\\Index Definitions";

// A registry value as stored: its type and its bytes. status is the first
// registry call's failure, or ERROR_SUCCESS.
struct RegistryValue {
  LSTATUS status = ERROR_FILE_NOT_FOUND;
  DWORD type = 0;
  std::string bytes;
};

inline RegistryValue ReadRegistryValue(const std::string& key_path, const char* name) {
  RegistryValue value;
  HKEY key = nullptr;
  value.status = RegOpenKeyExA(HKEY_LOCAL_MACHINE, key_path.c_str(), 0, KEY_READ, &key);
  if (value.status != ERROR_SUCCESS) return value;
  DWORD size = 0;
  value.status = RegQueryValueExA(key, name, nullptr, &value.type, nullptr, &size);
  if (value.status == ERROR_SUCCESS) {
    value.bytes.resize(size);
    value.status = RegQueryValueExA(key, name, nullptr, &value.type,
                                    reinterpret_cast<BYTE*>(value.bytes.data()), &size);
    value.bytes.resize(size);
  }
  RegCloseKey(key);
  return value;
}

// Stores `bytes` as value `name` of `type`, creating the key when missing,
// behind the library's back. ERROR_SUCCESS or the first failure.
inline LSTATUS WriteRegistryValue(const std::string& key_path, const char* name, DWORD type,
                                  const std::string& bytes) {
  HKEY key = nullptr;
  LSTATUS status = RegCreateKeyExA(HKEY_LOCAL_MACHINE, key_path.c_str(), 0, nullptr, 0,
                                   KEY_ALL_ACCESS, nullptr, &key, nullptr);
  if (status != ERROR_SUCCESS) return status;
  status = RegSetValueExA(key, name, 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                          static_cast<DWORD>(bytes.size()));
  RegCloseKey(key);
  return status;
}

inline bool RegistryKeyExists(const std::string& key_path) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key_path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
    return false;
  }
  RegCloseKey(key);
  return true;
}

}  // namespace idxlib_test

#endif  // IDXLIB_TESTS_TEST_SUPPORT_H_
