// What idx's index operations do to files and folders: no file of the
// user's is ever deleted, whatever its name, a create reads binary files as
// the definition says, a rebuild that cannot reach a location keeps the old
// index, and a definition whose index folder is gone is shown and mended.
#include <filesystem>
#include <set>
#include <sstream>

#include "e2e_support.h"
#include "idxlib/cidxdef.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

class IdxIndexFilesTest : public IdxTest {};

// Files of the user's that look like scratch lie in the base directory and
// in the folder given with --index-dir; every command leaves them.
TEST_F(IdxIndexFilesTest, NoFileOfTheUsersGoesWhateverItsName) {
  WriteFile(Path("docs/a.txt"), "walrus\n");
  const std::vector<std::string> names = {"scratch.tmp", "NOTES.TMP", "x.lst", "listing.lst",
                                          "ixlib.ilb.txt", "ixnew-plan.tmp"};
  for (const std::string& folder : {Path("base"), Path("mine")}) {
    for (const std::string& name : names) WriteFile(folder + "/" + name, "mine");
  }
  WriteFile(Path("base/XTMP/keep.dat"), "mine");
  std::string name =
      CreateIndex("Scratch check", {"--location", Path("docs"), "--index-dir", Path("mine")});
  ASSERT_FALSE(name.empty());
  const std::vector<std::vector<std::string>> commands = {
      {"search", "walrus"}, {"which", Path("docs/a.txt")}, {"update", name},
      {"rebuild", name},    {"list"},                       {"delete", name}};
  for (const std::vector<std::string>& command : commands) {
    IdxRun run = RunIdx(command);
    EXPECT_EQ(run.status, 0) << command[0] << ": " << run.err;
    for (const std::string& folder : {Path("base"), Path("mine")}) {
      for (const std::string& file : names) {
        EXPECT_TRUE(fs::exists(folder + "/" + file)) << command[0] << " took " << folder << "/"
                                                     << file;
      }
    }
    EXPECT_TRUE(fs::exists(Path("base/XTMP/keep.dat"))) << command[0];
  }
  EXPECT_FALSE(fs::exists(Path("mine/" + name)));
}

// Between processes an index folder holds the index's own files: no search
// or job leaves its journal or shared-memory file there.
TEST_F(IdxIndexFilesTest, NoJournalIsLeftInTheIndexFolder) {
  WriteFile(Path("docs/a.txt"), "walrus\n");
  const std::string name = CreateIndex("Journal check", {"--location", Path("docs")});
  ASSERT_FALSE(name.empty());
  WriteFile(Path("docs/b.txt"), "narwhal\n");
  for (const std::vector<std::string>& command : std::vector<std::vector<std::string>>{
           {"search", "walrus"}, {"update", name}, {"search", "narwhal"}, {"rebuild", name}}) {
    IdxRun run = RunIdx(command);
    EXPECT_EQ(run.status, 0) << command[0] << ": " << run.err;
    for (const auto& entry : fs::directory_iterator(Path("base/" + name))) {
      const std::string file = entry.path().filename().string();
      EXPECT_TRUE(file.find("-wal") == std::string::npos && file.find("-shm") == std::string::npos)
          << command[0] << " left " << file;
    }
  }
}

TEST_F(IdxIndexFilesTest, CreateAndRebuildReadBinaryFilesAsTheDefinitionSays) {
  WriteFile(Path("docs/text.txt"), "walrus\n");
  WriteFile(Path("docs/blob.bin"), std::string("\x00\x01\x02\x00", 4) + "walrus" +
                                       std::string("\x00\x07\x00\x10", 4));
  std::string name = CreateIndex("No binary", {"--location", Path("docs"), "--no-binary"});
  for (const char* command : {"create", "rebuild"}) {
    if (std::string(command) == "rebuild") {
      ASSERT_EQ(RunIdx({"rebuild", name}).status, 0);
    }
    IdxRun run = RunIdx({"search", "walrus", "-i", name});
    EXPECT_EQ(FoundNameSet(run.out), std::set<std::string>{"text.txt"}) << command << run.out;
  }
}

TEST_F(IdxIndexFilesTest, RebuildWithAnUnreachableLocationKeepsTheOldIndex) {
  WriteFile(Path("docs/a.txt"), "walrus\n");
  WriteFile(Path("more/b.txt"), "walrus\n");
  std::string name =
      CreateIndex("Two places", {"--location", Path("docs"), "--location", Path("more")});
  fs::rename(Path("more"), Path("unmounted"));
  IdxRun run = RunIdx({"rebuild", name});
  EXPECT_EQ(run.status, 8) << run.err;
  EXPECT_NE(run.err.find(Path("more")), std::string::npos) << run.err;
  fs::rename(Path("unmounted"), Path("more"));
  IdxRun search = RunIdx({"search", "walrus", "-i", name});
  EXPECT_EQ(FoundNameSet(search.out), (std::set<std::string>{"a.txt", "b.txt"})) << search.err;
}

// A definition whose file is kept outside its index folder (as a host may
// keep it) outlives the folder: list marks it, rebuild makes folder and
// index again, delete removes it.
TEST_F(IdxIndexFilesTest, DefinitionWhoseFolderIsGoneIsShownAndMended) {
  WriteFile(Path("docs/a.txt"), "walrus\n");
  fs::create_directories(Path("defs"));
  fs::create_directories(Path("base/KEPT"));
  CIDXDEF definition;
  definition.ShortIndexName = "KEPT";
  definition.IndexDescription = "Kept apart";
  definition.IndexLocation = Path("base").c_str();
  definition.IndexDir = Path("base/KEPT").c_str();
  definition.DataFileName = Path("defs/KEPT.ini").c_str();
  definition.FileTypeSet = "*.*";
  definition.FileLocationSet = (Path("docs") + "|1").c_str();
  ASSERT_TRUE(definition.Reg_WriteDefinition());
  ASSERT_EQ(RunIdx({"rebuild", "KEPT"}).status, 0);
  fs::remove_all(Path("base/KEPT"));

  IdxRun list = RunIdx({"list"});
  EXPECT_NE(list.out.find("Kept apart"), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("index folder " + Path("base/KEPT") + " is missing; 'idx rebuild KEPT'"),
            std::string::npos)
      << list.out;
  ASSERT_EQ(RunIdx({"rebuild", "Kept apart"}).status, 0);
  EXPECT_EQ(FoundNameSet(RunIdx({"search", "walrus", "-i", "KEPT"}).out),
            std::set<std::string>{"a.txt"});
  EXPECT_EQ(RunIdx({"list"}).out.find("is missing"), std::string::npos);

  fs::remove_all(Path("base/KEPT"));
  EXPECT_EQ(RunIdx({"delete", "KEPT"}).status, 0);
  EXPECT_EQ(RunIdx({"list"}).out.find("KEPT"), std::string::npos);
}

}  // namespace
}  // namespace e2e
