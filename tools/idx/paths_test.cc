/*
 * Checks the text results of the path functions, with a fresh temporary folder as working folder
 * so that the answers for relative paths are known.
 */
#include "paths.h"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include <gtest/gtest.h>

namespace idx {
namespace {

TEST(PathsTest, MakeAbsoluteNormalisesText) {
  std::string pattern = (std::filesystem::temp_directory_path() / "idx_paths_XXXXXX").string();
  // The extra byte copies the closing NUL, since mkdtemp fills in the X's in place and needs a
  // writable C string.
  std::vector<char> folder(pattern.c_str(), pattern.c_str() + pattern.size() + 1);
  ASSERT_NE(mkdtemp(folder.data()), nullptr);
  std::string here = folder.data();
  char previous[4096];
  ASSERT_NE(getcwd(previous, sizeof(previous)), nullptr);
  ASSERT_EQ(chdir(folder.data()), 0);
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"", ""},
      {"/", "/"},
      {"//a//b/", "/a/b"},
      {"/a/./b/../c", "/a/c"},
      {"/..", "/"},
      {"/a/../..", "/"},
      {".", here},
      {"docs/", here + "/docs"},
      {"../x", here.substr(0, here.rfind('/')) + "/x"},
      {"with blank ", here + "/with blank "},
  };
  for (const Case& c : cases) EXPECT_EQ(MakeAbsolute(c.in), c.out) << c.in;
  // The working folder belongs to the whole process, so it is put back for later tests before the
  // temporary one is removed.
  ASSERT_EQ(chdir(previous), 0);
  rmdir(folder.data());
}

TEST(PathsTest, ParentAndName) {
  EXPECT_EQ(ParentOf("/a/b"), "/a");
  EXPECT_EQ(ParentOf("/a"), "/");
  EXPECT_EQ(NameOf("/a/b.txt"), "b.txt");
  EXPECT_EQ(NameOf("/"), "");
}

}  // namespace
}  // namespace idx
