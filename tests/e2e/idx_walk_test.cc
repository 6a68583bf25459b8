// idx over the user's files as they really are: a location that cannot be
// reached keeps its files and gives a status of its own, files that cannot
// be read are named with where the whole list is, and symbolic links are
// taken by one rule that search, --in and which agree on.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "e2e_support.h"

namespace e2e {
namespace {

class IdxWalkTest : public IdxTest {};

TEST_F(IdxWalkTest, UnreachableLocationIsSaidAndKeepsItsFiles) {
  WriteFile(Path("disk/far.txt"), "farword\n");
  WriteFile(Path("home/near.txt"), "nearword\n");
  std::string name =
      CreateIndex("Two places", {"--location", Path("disk"), "--location", Path("home")});
  ASSERT_EQ(rename(Path("disk").c_str(), Path("disk.away").c_str()), 0);  // unmounted
  IdxRun update = RunIdx({"update", name});
  EXPECT_EQ(update.status, 8) << update.err;
  EXPECT_NE(update.err.find("location '" + Path("disk") + "' of index " + name +
                            " could not be reached"),
            std::string::npos)
      << update.err;
  EXPECT_NE(update.out.find("updated index " + name), std::string::npos);
  // Back again: its file was kept, no update needed.
  ASSERT_EQ(rename(Path("disk.away").c_str(), Path("disk").c_str()), 0);
  IdxRun search = RunIdx({"search", "farword"});
  EXPECT_EQ(search.status, 0) << search.err;
  EXPECT_NE(search.out.find(Path("disk/far.txt")), std::string::npos) << search.out;
  // Reachable and the file truly gone: it goes, silently.
  ASSERT_EQ(unlink(Path("disk/far.txt").c_str()), 0);
  update = RunIdx({"update", name});
  EXPECT_EQ(update.status, 0) << update.err;
  EXPECT_EQ(update.err, "");
}

TEST_F(IdxWalkTest, UnreadableFilesAreNamedAndListed) {
  WriteFile(Path("docs/fine.txt"), "fineword\n");
  for (int i = 1; i <= 5; ++i) {
    WriteFile(Path("docs/bad" + std::to_string(i) + ".gz"), std::string("\x1F\x8B", 2) + "junk");
  }
  IdxRun create = RunIdx({"create", "Damaged", "--location", Path("docs")});
  ASSERT_EQ(create.status, 0) << create.err;
  std::string name = create.out.substr(std::string("created index ").size(), 7);
  EXPECT_NE(create.err.find("5 files or folders of index " + name + " not read"),
            std::string::npos)
      << create.err;
  EXPECT_NE(create.err.find("'" + Path("docs/bad1.gz") + "', '" + Path("docs/bad2.gz") + "', '" +
                            Path("docs/bad3.gz") + "' and 2 more"),
            std::string::npos)
      << create.err;
  std::string list = Path("base/" + name + "/index-passed-over.txt");
  EXPECT_NE(create.err.find("listed in '" + list + "'"), std::string::npos) << create.err;
  std::string listed = ReadFile(list);
  for (int i = 1; i <= 5; ++i) {
    // The list escapes '\\' in names, as JSON does.
    std::string line = "unreadable\t" + Json(Path("docs/bad" + std::to_string(i) + ".gz")) + "\n";
    EXPECT_NE(listed.find(line), std::string::npos) << listed;
  }
}

TEST_F(IdxWalkTest, LinksTakenByOneRuleThatWhichTells) {
  WriteFile(Path("tree/real/inner.txt"), "innerword\n");
  WriteFile(Path("outside/far.txt"), "farword\n");
  if (!idxlib_testing::kHasSymbolicLinks) GTEST_SKIP() << "tests cannot make symbolic links here";
  namespace fs = std::filesystem;
  fs::create_directory_symlink(Path("tree/real"), Path("tree/linked"));
  fs::create_directory_symlink(Path("outside"), Path("tree/out"));
  fs::create_symlink(Path("outside/far.txt"), Path("tree/far-link.txt"));
  CreateIndex("Linked", {"--location", Path("tree"), "--subfolders"});
  IdxRun inner = RunIdx({"search", "innerword", "--in", Path("tree/real")});
  EXPECT_EQ(inner.status, 0) << inner.err;
  EXPECT_NE(inner.out.find(Path("tree/real/inner.txt")), std::string::npos) << inner.out;
  EXPECT_NE(inner.out.find("1 file found"), std::string::npos) << inner.out;
  IdxRun outside = RunIdx({"search", "farword"});
  EXPECT_NE(outside.out.find(Path("tree/far-link.txt")), std::string::npos) << outside.out;
  EXPECT_NE(outside.out.find("1 file found"), std::string::npos) << outside.out;

  IdxRun below = RunIdx({"which", Path("tree/linked/inner.txt")});
  EXPECT_NE(below.err.find("'" + Path("tree/linked") + "' is a symbolic link to a folder"),
            std::string::npos)
      << below.err;
  EXPECT_NE(below.err.find("look up '" + Path("tree/real") + "'"), std::string::npos)
      << below.err;
  IdxRun real = RunIdx({"which", Path("tree/real/inner.txt")});
  EXPECT_EQ(real.status, 0);
  EXPECT_EQ(real.err, "");
}

}  // namespace
}  // namespace e2e
