// Deleting an index loses nothing when a step fails: every case below makes
// one platform call refuse (this program's own definitions of them come
// first for the dynamic linker and pass the call on unless told to fail),
// and the index with its definition must then be whole, as before.
#include <dlfcn.h>

#include <string>

#include "core/test_engine_fixture.h"
#include "idxlib/cindex.h"
#include "win32/errors.h"
#include "win32/files.h"
#include "win32/registry.h"

namespace {

enum class Refused { kNothing, kRegistryWrite, kRegistryDelete, kMove };
Refused refused = Refused::kNothing;

template <typename Function>
Function Next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

LSTATUS WINAPI RegSetValueExA(HKEY key, LPCSTR name, DWORD reserved, DWORD type, const BYTE* data,
                              DWORD data_size) {
  static auto next = Next<decltype(&RegSetValueExA)>("RegSetValueExA");
  if (refused == Refused::kRegistryWrite) return ERROR_ACCESS_DENIED;
  return next(key, name, reserved, type, data, data_size);
}

LSTATUS WINAPI RegDeleteKeyA(HKEY key, LPCSTR sub_key) {
  static auto next = Next<decltype(&RegDeleteKeyA)>("RegDeleteKeyA");
  if (refused == Refused::kRegistryWrite || refused == Refused::kRegistryDelete) {
    return ERROR_ACCESS_DENIED;
  }
  return next(key, sub_key);
}

BOOL WINAPI MoveFileExA(LPCSTR from, LPCSTR to, DWORD flags) {
  static auto next = Next<decltype(&MoveFileExA)>("MoveFileExA");
  if (refused == Refused::kMove) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  return next(from, to, flags);
}

}  // extern "C"

namespace idxlib_test {
namespace {

class DeleteTest : public StartedHandleTest {
 protected:
  void TearDown() override {
    refused = Refused::kNothing;
    StartedHandleTest::TearDown();
  }
};

TEST_F(DeleteTest, AFailedStepLeavesTheWholeIndexWithItsDefinition) {
  struct Case {
    const char* what;
    Refused refused;
  };
  const Case cases[] = {
      {"the registry store cannot be written", Refused::kRegistryWrite},
      {"the entry cannot be deleted", Refused::kRegistryDelete},
      {"the folder cannot be moved", Refused::kMove},
  };
  for (const Case& c : cases) {
    Register("ALPHA");
    const std::string folder = base_ + "/ALPHA";
    WriteFileBytes(folder + "/index.ix", "index");
    refused = c.refused;
    EXPECT_EQ(index_->DeleteIndexFile("ALPHA"), CINDEXERR_FAILED) << c.what;
    refused = Refused::kNothing;
    CIDXDEF read;
    ASSERT_TRUE(read.Reg_ReadDefinition("ALPHA")) << c.what;
    EXPECT_EQ(std::string(read.IndexDescription), "Index ALPHA") << c.what;
    EXPECT_TRUE(fs::exists(folder + "/index.ix")) << c.what;
    EXPECT_TRUE(fs::exists(folder + "/ALPHA.ini")) << c.what;
    EXPECT_EQ(log_->deleteIndexCalls, 0) << c.what;
  }
  // Once the store takes it, the same delete goes through.
  EXPECT_EQ(index_->DeleteIndexFile("ALPHA"), CINDEXERR_OK);
  EXPECT_FALSE(fs::exists(base_ + "/ALPHA"));
  CIDXDEF read;
  EXPECT_FALSE(read.Reg_ReadDefinition("ALPHA"));
}

// An entry whose folder went with its definition file is removed, and
// nothing of the current folder is taken for its folder.
TEST_F(DeleteTest, EntryWhoseFolderIsGoneIsRemoved) {
  Register("ALPHA");
  fs::remove_all(base_ + "/ALPHA");
  fs::create_directories(root_ + "/cwd/ALPHA");
  WriteFileBytes(root_ + "/cwd/ALPHA/keep.ini", "x");
  const fs::path previous = fs::current_path();
  fs::current_path(root_ + "/cwd");
  EXPECT_EQ(index_->DeleteIndexFile("ALPHA"), CINDEXERR_OK);
  fs::current_path(previous);
  EXPECT_TRUE(fs::exists(root_ + "/cwd/ALPHA/keep.ini"));
  CIDXDEF read;
  EXPECT_FALSE(read.Reg_ReadDefinition("ALPHA"));

  // Held elsewhere, with only its definition file lost: the folder that the
  // entry records goes, not the one of that name in the base directory.
  CIDXDEF elsewhere = Definition("BETA");
  elsewhere.IndexLocation = (root_ + "/other").c_str();
  elsewhere.IndexDir = (root_ + "/other/BETA").c_str();
  elsewhere.DataFileName = (root_ + "/other/BETA/BETA.ini").c_str();
  fs::create_directories(root_ + "/other");
  ASSERT_TRUE(elsewhere.Reg_WriteDefinition());
  WriteFileBytes(root_ + "/other/BETA/index.ix", "index");
  fs::remove(root_ + "/other/BETA/BETA.ini");
  fs::create_directories(base_ + "/BETA");
  WriteFileBytes(base_ + "/BETA/index.ix", "another");
  EXPECT_EQ(index_->DeleteIndexFile("BETA"), CINDEXERR_OK);
  EXPECT_FALSE(fs::exists(root_ + "/other/BETA"));
  EXPECT_TRUE(fs::exists(base_ + "/BETA/index.ix"));
  EXPECT_FALSE(read.Reg_ReadDefinition("BETA"));
}

}  // namespace
}  // namespace idxlib_test
