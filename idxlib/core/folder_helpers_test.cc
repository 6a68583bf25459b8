/*
 * Checks the folder helpers against real files in a temporary folder: making nested folders,
 * deleting by pattern, restoring the cursor, and sparing files that are not the library's own. The
 * deletion tests share a fixture that lays out the same small tree before each test, while the
 * others build what they need themselves.
 */
#include "core/folder_helpers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/test_support.h"
#include "win32/cursor.h"

namespace {

namespace fs = std::filesystem;
using idxlib::CreateDirectoryPath;
using idxlib::DeleteMatchingFiles;
using idxlib_test::TempFolder;
using idxlib_test::WriteFileBytes;

TEST(CreateDirectoryPath, CreatesEveryMissingLevel) {
  TempFolder temp;
  // Three levels are missing: "new" and "new/sub" are made at the separators inside the loop, and
  // "leaf" by the call after it.
  const std::string path = temp.Path("new/sub/leaf");
  EXPECT_NE(CreateDirectoryPath(path.c_str()), 0);
  EXPECT_TRUE(fs::is_directory(path));
  // Existing folder: nothing to make, still a success.
  EXPECT_NE(CreateDirectoryPath(path.c_str()), 0);
}

TEST(CreateDirectoryPath, KeepsBlanksAtTheEndsOfNames) {
  // Some file systems drop a blank at the end of a name, and there the expected folder could not
  // exist.
  if (!idxlib_testing::kNamesMayEndInABlank) GTEST_SKIP() << "names here end in no blank";
  TempFolder temp;
  const std::string path = temp.Path(" lead/trail /x");
  EXPECT_NE(CreateDirectoryPath(path.c_str()), 0);
  EXPECT_TRUE(fs::is_directory(temp.Path(" lead/trail ")));
  // A "lead" without its blank would show that the path had been split into trimmed items.
  EXPECT_FALSE(fs::exists(temp.Path("lead")));
}

TEST(CreateDirectoryPath, FailsWhereAFolderCannotBe) {
  TempFolder temp;
  WriteFileBytes(temp.Path("file"), "x");
  // A plain file stands where a folder is needed. The failed creations are ignored on the way, and
  // the closing existence check gives the 0.
  EXPECT_EQ(CreateDirectoryPath(temp.Path("file/sub").c_str()), 0);
  // Here the name itself exists, but as a file, which must not count as a folder.
  EXPECT_EQ(CreateDirectoryPath(temp.Path("file").c_str()), 0);
  EXPECT_EQ(CreateDirectoryPath(nullptr), 0);
}

class DeleteMatchingFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(temp_.Path("dir/sub"));
    // The names cover both cases of one extension, a different extension and no extension at all;
    // the file in "sub" shows whether a deletion goes below the top level.
    for (const char* name : {"a.tmp", "b.TMP", "c.txt", "noext"}) {
      WriteFileBytes(temp_.Path(std::string("dir/") + name), "x");
    }
    WriteFileBytes(temp_.Path("dir/sub/d.tmp"), "x");
  }

  bool Exists(const std::string& name) const { return fs::exists(temp_.Path("dir/" + name)); }

  TempFolder temp_;
};

TEST_F(DeleteMatchingFilesTest, StarDotStarDeletesFilesAndKeepsSubfolders) {
  DeleteMatchingFiles(temp_.Path("dir").c_str(), "*.*");
  // Under DOS rules "*.*" also matches a name without a dot, so "noext" has to go too.
  for (const char* name : {"a.tmp", "b.TMP", "c.txt", "noext"}) EXPECT_FALSE(Exists(name)) << name;
  EXPECT_TRUE(Exists("sub"));
  EXPECT_TRUE(Exists("sub/d.tmp"));  // no descent into subfolders
}

TEST_F(DeleteMatchingFilesTest, PatternSelectsWithoutRegardToCase) {
  DeleteMatchingFiles(temp_.Path("dir").c_str(), "*.tmp");
  EXPECT_FALSE(Exists("a.tmp"));
  EXPECT_FALSE(Exists("b.TMP"));
  EXPECT_TRUE(Exists("c.txt"));
  EXPECT_TRUE(Exists("noext"));
}

TEST_F(DeleteMatchingFilesTest, QuotedFolderNamesTheFolderItself) {
  // The quotes are part of the text passed in, and the folder would not be found unless they were
  // dropped before the existence check.
  const std::string quoted = "\"" + temp_.Path("dir") + "\"";
  DeleteMatchingFiles(quoted.c_str(), "c.txt");
  EXPECT_FALSE(Exists("c.txt"));
  EXPECT_TRUE(Exists("a.tmp"));
}

TEST_F(DeleteMatchingFilesTest, MissingFolderAndNullArgumentsDoNothing) {
  // The missing folder passes the null test and is stopped by the existence check, while the two
  // null calls return before the cursor is touched.
  DeleteMatchingFiles(temp_.Path("missing").c_str(), "*.*");
  DeleteMatchingFiles(nullptr, "*.*");
  DeleteMatchingFiles(temp_.Path("dir").c_str(), nullptr);
  EXPECT_TRUE(Exists("a.tmp"));
}

TEST_F(DeleteMatchingFilesTest, PutsThePreviousCursorBack) {
  HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
  HCURSOR wait = LoadCursorA(nullptr, IDC_WAIT);
  ASSERT_NE(arrow, nullptr);
  ASSERT_NE(wait, nullptr);
  // Sets a known cursor, which the deletion receives as the previous one when it switches to the
  // wait cursor.
  SetCursor(arrow);
  DeleteMatchingFiles(temp_.Path("dir").c_str(), "*.tmp");
  EXPECT_EQ(W32_GetCurrentCursor(), arrow);
  // Without a previous cursor nothing is put back: the wait cursor stays.
  SetCursor(nullptr);
  // A missing folder is enough here, because the cursor is switched before the folder is looked
  // for.
  DeleteMatchingFiles(temp_.Path("missing").c_str(), "*.*");
  EXPECT_EQ(W32_GetCurrentCursor(), wait);
}

}  // namespace

namespace {

TEST(DeleteScratchFilesTest, OnlyScratchNamesGo) {
  TempFolder temp;
  // Its name has the scratch form, so only the test of the directory attribute keeps it.
  fs::create_directories(temp.Path("dir/~idxlib-1-2.tmp"));  // a folder: stays
  // Accepted forms include a further part after the numbers, letters in place of digits, and the
  // endings "-wal", "-journal" and "-shm" after ".tmp".
  const char* scratch[] = {"~idxlib-12-3.tmp", "~idxlib-12-3-s1.tmp", "~idxlib-12-3.tmp-wal",
                           "~idxlib-A-x.tmp-journal", "~idxlib-9.tmp-shm",
                           "~idxlib-ALPHA.ini-12.~idxlib"};
  // Most of these are near misses: nothing between prefix and extension, a foreign ending,
  // capitals in the prefix, a blank inside, or a character before the tilde. Matching here is
  // stricter than the DOS pattern, which ignores case.
  const char* users[] = {"scratch.tmp", "NOTES.TMP", "~idxlib-.tmp", "~idxlib-1.tmp.bak",
                         "~idxlib-1.txt", "~IDXLIB-1.TMP", "~idxlib-a b.tmp", "~idxlib-1.tmp-old",
                         "ixnew-1-1.tmp", "x~idxlib-1.tmp"};
  for (const char* name : scratch) WriteFileBytes(temp.Path(std::string("dir/") + name), "x");
  for (const char* name : users) WriteFileBytes(temp.Path(std::string("dir/") + name), "x");
  idxlib::DeleteScratchFiles(temp.Path("dir").c_str());
  for (const char* name : scratch) EXPECT_FALSE(fs::exists(temp.Path(std::string("dir/") + name))) << name;
  for (const char* name : users) EXPECT_TRUE(fs::exists(temp.Path(std::string("dir/") + name))) << name;
  EXPECT_TRUE(fs::is_directory(temp.Path("dir/~idxlib-1-2.tmp")));
}

}  // namespace
