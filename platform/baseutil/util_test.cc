// The registry and file helpers: the base machine key in a registry store of
// the test's own, and the existence tests in a folder of its own.
#include "baseutil/util.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "test_support.h"
#include "win32/errors.h"
#include "win32/registry.h"

namespace {

// Gives each test its own registry store object and the temporary folder that comes with it. The
// key test writes a number through the handle from Reg_OpenBaseMachineKey and reads it back with
// plain registry calls under the full path, which shows where the key really lies. The other tests
// point the registry at an unusable store, or lay out a file and a folder for the existence
// helpers to tell apart.
class UtilTest : public ::testing::Test {
 protected:
  // An empty path means the folder could not be made; the fatal assertion then keeps the test body
  // from running.
  void SetUp() override { ASSERT_FALSE(folder_.empty()); }

  // The DWORD value `name` of HKEY_LOCAL_MACHINE\<path>, or -1.
  static long ReadNumber(const char* path, const char* name) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return -1;
    DWORD value = 0;
    DWORD size = sizeof value;
    const LSTATUS status =
        RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<LPBYTE>(&value), &size);
    // Closed before the status is looked at, so a missing value does not leak the handle.
    RegCloseKey(key);
    return status == ERROR_SUCCESS ? static_cast<long>(value) : -1;
  }

  static bool SetNumber(HKEY key, const char* name, DWORD value) {
    return RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                          sizeof value) == ERROR_SUCCESS;
  }

  idxlib_testing::ScopedRegistryStore registry_{"util_test"};
  // Must stay below registry_: members are initialised in declaration order, and this one reads
  // its path.
  const std::string folder_ = registry_.folder().path();
};

TEST_F(UtilTest, BaseMachineKeyCreatesMissingKeysBelowTheProductKey) {
  struct Case {
    const char* sub_key;
    const char* full_path;
  };
  std::vector<Case> cases = {
      {nullptr, "Software\\idxlib"},
      {"", "Software\\idxlib"},
      {"Indexing", "Software\\idxlib\\Indexing"},
      {"Indexing\\Index Definitions\\DOCS", "Software\\idxlib\\Indexing\\Index Definitions\\DOCS"},
  };
  if (idxlib_testing::kKeyPathsSplitAtSlash) {
    cases.push_back({"Indexing/Other/Deep", "Software\\idxlib\\Indexing\\Other\\Deep"});
  }
  // Differs for each case, so a marker left by an earlier one cannot pass: null writes 1, then the
  // empty sub-key overwrites it with 2 in the same key.
  DWORD value = 1;
  for (const Case& c : cases) {
    HKEY key = Reg_OpenBaseMachineKey(c.sub_key);
    ASSERT_NE(key, nullptr) << (c.sub_key ? c.sub_key : "(null)");
    EXPECT_TRUE(SetNumber(key, "Marker", value));
    Reg_CloseKey(key);
    EXPECT_EQ(ReadNumber(c.full_path, "Marker"), static_cast<long>(value)) << c.full_path;
    ++value;
  }
  // Opened again, the key is the same one.
  HKEY again = Reg_OpenBaseMachineKey("INDEXING");
  ASSERT_NE(again, nullptr);
  DWORD read = 0;
  DWORD size = sizeof read;
  EXPECT_EQ(
      RegQueryValueExA(again, "Marker", nullptr, nullptr, reinterpret_cast<LPBYTE>(&read), &size),
      ERROR_SUCCESS);
  // The third case, "Indexing", wrote 3; finding it through "INDEXING" shows that key names ignore
  // case.
  EXPECT_EQ(read, 3u);
  Reg_CloseKey(again);
  Reg_CloseKey(nullptr);
}

TEST_F(UtilTest, BaseMachineKeyFailsOnAStoreThatCannotBeOpened) {
  if (!idxlib_testing::kRegistryIsAStoreFile) GTEST_SKIP() << "the registry is the system's";
  // A folder where the store file should be.
  const std::string blocked = folder_ + "/blocked.db";
  ASSERT_TRUE(std::filesystem::create_directory(blocked));
  registry_.Use(blocked);
  EXPECT_EQ(Reg_OpenBaseMachineKey("Indexing"), nullptr);
}

TEST_F(UtilTest, DirExistsAndFileExistsTellFoldersFromFiles) {
  const std::string file = folder_ + "/file.txt";
  const std::string sub = folder_ + "/sub folder";
  std::ofstream(file) << "x";
  ASSERT_TRUE(std::filesystem::create_directory(sub));
  struct Case {
    std::string path;
    int dir;
    int file;
  };
  // Besides plain hits, neither helper may accept a missing name, a path that runs through a file,
  // or an empty path.
  const Case cases[] = {
      {folder_, 1, 0},         {sub, 1, 0}, {file, 0, 1}, {folder_ + "/missing", 0, 0},
      {file + "/below", 0, 0}, {"", 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UTIL_DirExists(c.path.c_str()) != 0, c.dir != 0) << c.path;
    EXPECT_EQ(UTIL_FileExists(c.path.c_str()) != 0, c.file != 0) << c.path;
  }
  EXPECT_EQ(UTIL_DirExists(nullptr), 0);
  EXPECT_EQ(UTIL_FileExists(nullptr), 0);
}

}  // namespace
