// CIDXREG and the default index base directory.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "definitions/default_base_dir.h"
#include "definitions/private_record.h"
#include "idxlib/idxlib.h"
#include "tests/test_support.h"
#include "win32/win32.h"

namespace {

namespace fs = std::filesystem;
using idxlib_test::LibraryInstance;
using idxlib_test::Text;
using idxlib_test::WriteFileBytes;

// The stored value's bytes as the registry holds them.
std::string RawBaseDirectory() {
  // Includes the ending null, so a test can tell an empty stored text from no bytes at all.
  return idxlib_test::ReadRegistryValue(idxlib_test::kIndexingKeyPath, "Base Directory").bytes;
}

std::string LibraryFolder() {
  char path[4096];
  DWORD length = GetModuleFileNameA(LibraryInstance(), path, sizeof(path));
  return fs::path(std::string(path, length)).parent_path().string();
}

class IndexRegistryTest : public idxlib_test::IsolatedTest {};

TEST_F(IndexRegistryTest, FirstConstructionStoresTheFolderBesideTheLibrary) {
  const std::string expected = idxlib_testing::JoinPath(LibraryFolder(), "Indexing");
  ASSERT_EQ(fs::path(LibraryFolder()).filename(), idxlib_testing::kLibraryFolderName);
  CIDXREG reg;
  ASSERT_EQ(reg.IsValid(), 1);
  EXPECT_EQ(reg.Private->Signature, idxlib::FourLetters('I', 'X', 'R', 'G'));
  EXPECT_EQ(Text(reg.GetIndexBaseDir()), expected);
  // SetIndexBaseDir passes length + 1 bytes, so the stored value ends in a null.
  EXPECT_EQ(RawBaseDirectory(), expected + '\0');
  EXPECT_TRUE(fs::is_directory(expected));
}

TEST_F(IndexRegistryTest, StoredValueIsKeptAsItIs) {
  {
    // Its constructor may store the default first, which the call below overwrites. It is gone
    // before `later` is built, so the path has to come from the registry.
    CIDXREG first;
    ASSERT_NE(first.SetIndexBaseDir(folder_.Path("no/such/folder").c_str()), 0);
  }
  CIDXREG later;
  EXPECT_EQ(Text(later.GetIndexBaseDir()), folder_.Path("no/such/folder"));
  // Neither storing a path nor reading it makes the folder.
  EXPECT_FALSE(fs::exists(folder_.Path("no")));
  EXPECT_EQ(later.SetIndexBaseDir(nullptr), 0);
  EXPECT_EQ(Text(later.GetIndexBaseDir()), folder_.Path("no/such/folder"));
  // An empty text may be stored; the next construction puts the default back.
  ASSERT_NE(later.SetIndexBaseDir(""), 0);
  // Length 0 plus the ending null gives one byte.
  EXPECT_EQ(RawBaseDirectory(), std::string(1, '\0'));
  CIDXREG again;
  EXPECT_EQ(Text(again.GetIndexBaseDir()), idxlib_testing::JoinPath(LibraryFolder(), "Indexing"));
}

TEST_F(IndexRegistryTest, CopyAndAssignmentTouchOnlyTheInstance) {
  CIDXREG source;
  source.ShortIndexName = "from";
  CIDXREG target;
  target.ShortIndexName = "to";
  target.Sensitivity = 7;
  target = source;
  EXPECT_EQ(Text(target.ShortIndexName), "to");
  EXPECT_EQ(target.Sensitivity, 7);
  EXPECT_EQ(target.Private->Instance, source.Private->Instance);

  // Unlike the assignment above, copy construction runs the CIDXDEF copy constructor, so the name
  // comes along.
  CIDXREG copy(source);
  ASSERT_EQ(copy.IsValid(), 1);
  EXPECT_NE(copy.Private, source.Private);
  EXPECT_EQ(Text(copy.ShortIndexName), "from");  // the definition part is copied as a definition
  EXPECT_EQ(copy.vGetSize(), sizeof(CIDXREG));

  IDXPRIVATE* saved = source.Private;
  // Clears the record of CIDXREG alone; the CIDXDEF part keeps its own.
  source.Private = nullptr;
  EXPECT_EQ(source.IsValid(), 0);
  EXPECT_EQ(source.GetIndexBaseDir().GetStrLen(), 0u);
  EXPECT_EQ(source.SetIndexBaseDir("x"), 0);
  CIDXREG invalid_copy(source);
  EXPECT_EQ(invalid_copy.IsValid(), 0);
  // Put back so that the destructor finds a valid object and frees the record.
  source.Private = saved;
  // The directory lives in the registry, not in the object, so a write through the invalid source
  // would show through `copy`.
  EXPECT_NE(Text(copy.GetIndexBaseDir()), "x");
}

class DefaultBaseDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(temp_.path().empty());
    WriteFileBytes(temp_.Path("file"), "x");
  }
  static bool FallsBack() { return idxlib_testing::kBaseDirFallsBackToTheDataFolder; }
  std::string Default(const std::string& library_folder) {
    CSTRING dir;
    // A nonfatal check, since ASSERT_NE returns without a value and cannot be used in a function
    // that returns a string.
    EXPECT_NE(idxlib::DefaultIndexBaseDir(LibraryInstance(), library_folder.c_str(), &dir), 0);
    return Text(dir);
  }

  // Declared before the variables below and so destroyed after them: the environment is restored
  // before the folder object goes.
  idxlib_test::TempFolder temp_;
  // Both are given back as they were when the test ends.
  idxlib_test::ScopedEnv data_home_{"XDG_DATA_HOME", std::getenv("XDG_DATA_HOME")};
  idxlib_test::ScopedEnv home_{"HOME", std::getenv("HOME")};
};

TEST_F(DefaultBaseDirTest, BesideTheLibraryWhenThatFolderIsUsable) {
  // Points the fallback at a folder not made yet, so the last check can show that it was left
  // alone.
  data_home_.Set(temp_.Path("data"));
  fs::create_directory(temp_.Path("lib"));
  EXPECT_EQ(Default(temp_.Path("lib")), idxlib_testing::JoinPath(temp_.Path("lib"), "Indexing"));
  EXPECT_TRUE(fs::is_directory(temp_.Path("lib/Indexing")));
  EXPECT_FALSE(fs::exists(temp_.Path("data")));
}

TEST_F(DefaultBaseDirTest, UserDataFolderWhenTheLibraryFolderCannotHoldIt) {
  if (!FallsBack()) GTEST_SKIP() << "the base directory has no other place here";
  // A folder below a regular file can never be made, whoever runs the test.
  data_home_.Set(temp_.Path("data"));
  EXPECT_EQ(Default(temp_.Path("file")), temp_.Path("data/idxlib/Indexing"));
  EXPECT_TRUE(fs::is_directory(temp_.Path("data/idxlib/Indexing")));
  struct stat info = {};
  ASSERT_EQ(stat(temp_.Path("data/idxlib").c_str(), &info), 0);
  // The mask drops the file type bits; 0700 gives access to the owner alone.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(DefaultBaseDirTest, HomeWhenTheDataFolderIsNotAnAbsolutePath) {
  if (!FallsBack()) GTEST_SKIP() << "the base directory has no other place here";
  data_home_.Set("relative/data");
  // This folder is not made here, so the call has to create the whole chain from `home` down to
  // Indexing.
  home_.Set(temp_.Path("home"));
  EXPECT_EQ(Default(temp_.Path("file")), temp_.Path("home/.local/share/idxlib/Indexing"));
  EXPECT_TRUE(fs::is_directory(temp_.Path("home/.local/share/idxlib/Indexing")));
  // A relative path would resolve against the working directory, so a folder found there would
  // show that it was used.
  EXPECT_FALSE(fs::exists("relative"));
}

}  // namespace
