// Definitions as idx meets them when something went wrong beside it: an
// entry that cannot be read is shown, refused and removable without hiding
// the others; an update never stores the defaults of a definition it could
// not read; index folders and type specs are kept as given.
#include <unistd.h>

#include <cstdio>

#include "baseutil/util.h"
#include "e2e_support.h"
#include "win32/errors.h"
#include "win32/registry.h"

namespace e2e {
namespace {

using IdxDefinitionsTest = IdxTest;

std::string DefinitionFile(const std::string& base, const std::string& name) {
  return base + "/" + name + "/" + name + ".ini";
}

TEST_F(IdxDefinitionsTest, EntriesThatCannotBeReadAreShownRefusedAndRemovable) {
  WriteFile(Path("a/one.txt"), "sharedword alpha\n");
  WriteFile(Path("b/two.txt"), "sharedword beta\n");
  const std::string alpha = CreateIndex("Alpha notes", {"--location", Path("a")});
  const std::string beta = CreateIndex("Beta notes", {"--location", Path("b")});
  // A key without the path of its definition file (it sorts first), and a
  // definition whose file is gone.
  HKEY bare = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE,
                            BASEUTIL_BASE_MACHINE_KEY "\\Indexing\\Index Definitions\\0BARE",
                            0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &bare, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(bare);
  ASSERT_EQ(std::remove(DefinitionFile(Path("base"), alpha).c_str()), 0);

  IdxRun list = RunIdx({"list"});
  EXPECT_EQ(list.status, 0) << list.err;
  EXPECT_NE(list.out.find(beta + "  Beta notes"), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("0BARE  (cannot be read)"), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("names no definition file; 'idx delete 0BARE' removes the entry"),
            std::string::npos)
      << list.out;
  EXPECT_NE(list.out.find(alpha + "  (cannot be read)"), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("is missing; 'idx delete " + alpha + "'"), std::string::npos)
      << list.out;
  IdxRun json = RunIdx({"list", "--json"});
  EXPECT_NE(json.out.find("{\"name\":\"0BARE\",\"unreadable\":true,"), std::string::npos)
      << json.out;

  for (const char* command : {"show", "update", "rebuild"}) {
    IdxRun run = RunIdx({command, alpha});
    EXPECT_EQ(run.status, 7) << command << ": " << run.err;
    EXPECT_NE(run.err.find("cannot be read"), std::string::npos) << command << ": " << run.err;
  }
  IdxRun create = RunIdx({"create", "Alpha notes", "--location", Path("a")});
  EXPECT_NE(create.status, 0);
  EXPECT_NE(create.err.find("'idx delete " + alpha + "'"), std::string::npos) << create.err;

  IdxRun search = RunIdx({"search", "sharedword"});
  EXPECT_EQ(search.status, 0) << search.err;
  EXPECT_NE(search.out.find(Path("b/two.txt")), std::string::npos) << search.out;
  IdxRun which = RunIdx({"which", Path("b/two.txt")});
  EXPECT_EQ(which.status, 0) << which.err;

  for (const std::string& name : {std::string("0BARE"), alpha}) {
    IdxRun removed = RunIdx({"delete", name});
    EXPECT_EQ(removed.status, 0) << name << ": " << removed.err;
  }
  list = RunIdx({"list"});
  EXPECT_EQ(list.out.find("cannot be read"), std::string::npos) << list.out;
  EXPECT_NE(list.out.find(beta), std::string::npos) << list.out;
}

// A reader that meets a file cut short (as one half written by another
// process) must not take its defaults for the definition: the update fails
// and the file stays as it was.
TEST_F(IdxDefinitionsTest, UpdateOfADefinitionCutShortStoresNothing) {
  WriteFile(Path("a/one.txt"), "alpha\n");
  const std::string name = CreateIndex("Cut notes", {"--location", Path("a")});
  const std::string file = DefinitionFile(Path("base"), name);
  const std::string whole = ReadFile(file);
  const std::string cut = whole.substr(0, whole.find("Sensitivity"));
  WriteFile(file, cut);
  IdxRun update = RunIdx({"update", name});
  EXPECT_EQ(update.status, 7) << update.err;
  EXPECT_EQ(ReadFile(file), cut);
  // Written whole again, it reads and updates as before.
  WriteFile(file, whole);
  update = RunIdx({"update", name});
  EXPECT_EQ(update.status, 0) << update.err;
  EXPECT_NE(ReadFile(file).find("Sensitivity=0\r\n"), std::string::npos);
}

// A folder whose name ends in ';' is a folder like any other, and a blank
// inside a type spec belongs to the name.
TEST_F(IdxDefinitionsTest, IndexFolderAndTypeSpecsAreKeptAsGiven) {
  WriteFile(Path("docs/a b.txt"), "blankword\n");
  WriteFile(Path("docs/a"), "blankword\n");
  WriteFile(Path("docs/b.txt"), "blankword\n");
  WriteFile(Path("holder;/keep"), "");
  const std::string name = CreateIndex(
      "Odd names", {"--location", Path("docs"), "--types", "a b.txt", "--index-dir", Path("holder;")});
  IdxRun show = RunIdx({"show", name});
  EXPECT_EQ(show.status, 0) << show.err;
  EXPECT_NE(show.out.find(Path("holder;/" + name)), std::string::npos) << show.out;
  IdxRun update = RunIdx({"update", name});
  EXPECT_EQ(update.status, 0) << update.err;
  IdxRun search = RunIdx({"search", "blankword", "-i", name});
  EXPECT_EQ(search.status, 0) << search.err;
  EXPECT_NE(search.out.find(Path("docs/a b.txt")), std::string::npos) << search.out;
  EXPECT_EQ(search.out.find(Path("docs/a\n")), std::string::npos) << search.out;
  EXPECT_EQ(search.out.find(Path("docs/b.txt")), std::string::npos) << search.out;
}

}  // namespace
}  // namespace e2e
