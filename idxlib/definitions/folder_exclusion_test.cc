// Which folders a definition leaves out by the names of its folder name
// patterns, judged from its locations.
#include <string>

#include <gtest/gtest.h>

#include "baseutil/cfilestr.h"
#include "idxlib/cidxdef.h"
#include "idxlib/idxlib_c.h"
#include "test_support.h"

namespace {

TEST(FolderExclusionTest, FoldersBelowALocationWithALeftOutName) {
  CIDXDEF definition;
  definition.FileTypeSet = "*.*;.git|10;node_*|10;*.o|2";
  // The second location lies in a folder that the first leaves out.
  definition.FileLocationSet = "/src|1;/src/.git/hooks|1;/flat";
  const struct {
    const char* folder;
    int excluded;
  } cases[] = {
      {"/src", 0},
      {"/src/lib", 0},
      {"/src/.git", 1},
      {"/src/.git/objects/ab", 1},
      {"/src/lib/deep/node_modules", 1},   // at any depth, by pattern
      {"/src/lib/NODE_MODULES/x", 1},      // names fit as the lookup fits them
      {"/src/.github", 0},                 // whole names only
      {"/src/lib.o", 0},                   // an excluded file name is no folder
      {"/src/.git/hooks", 0},              // a location itself is never left out
      {"/src/.git/hooks/.git", 1},
      {"/flat", 0},
      {"/flat/.git", 0},                   // not taken at all: not left out either
      {"/elsewhere/.git", 0},
      {"/", 0},
  };
  for (const auto& c : cases) {
    // Written with '/' and with the system's separator (on Windows both
    // separate folders).
    for (const std::string& folder : {std::string(c.folder), idxlib_testing::SystemPath(c.folder)}) {
      EXPECT_EQ(definition.ExcludesFolder(folder.c_str()), c.excluded) << folder;
      EXPECT_EQ(INDEXDEF_ExcludesFolder(&definition, folder.c_str()), c.excluded) << folder;
    }
  }
  // The location itself is taken even when its own name fits a pattern.
  definition.FileLocationSet = "/work/node_x|1";
  EXPECT_EQ(definition.ExcludesFolder("/work/node_x"), 0);
  EXPECT_EQ(definition.ExcludesFolder("/work/node_x/node_y"), 1);

  EXPECT_EQ(definition.ExcludesFolder(nullptr), 0);
  EXPECT_EQ(INDEXDEF_ExcludesFolder(nullptr, "/src/.git"), 0);
  definition.FileTypeSet = "*.*;.git|2";  // an excluded file name only
  EXPECT_EQ(definition.ExcludesFolder("/work/node_x/.git"), 0);
}

}  // namespace
