// Ctrl-C during a job of idx: the job stops through its callbacks and ends
// as cancelled with exit status 130; no other definition is lost, a
// cancelled update or rebuild keeps its definition, and an index whose
// update or rebuild was cancelled still answers searches.
#include <signal.h>

#include <cstdlib>

#include "e2e_support_posix.h"

namespace e2e {
namespace {

constexpr int kManyFiles = 4000;

class IdxInterruptTest : public IdxTest {
 protected:
  // Enough text that a job runs long after its first progress report.
  void WriteManyFiles(const std::string& word) {
    for (int file = 0; file < kManyFiles; ++file) {
      std::string text = word + "\n";
      for (int line = 0; line < 80; ++line) {
        for (int column = 0; column < 8; ++column) {
          text += "w" + std::to_string((file * 131 + line * 17 + column * 7) % 5000) + " ";
        }
        text += "\n";
      }
      WriteFile(Path("many/" + std::to_string(file % 40) + "/f" + std::to_string(file) + ".txt"),
                text);
    }
  }

  // Runs idx on a terminal, interrupts it once its progress bar shows the
  // reading stage, and returns how it ended.
  IdxRun Interrupted(const std::vector<std::string>& args) {
    TerminalIdx job(args);
    EXPECT_TRUE(job.WaitFor("reading files", 120)) << "no progress bar on the terminal";
    job.Signal(SIGINT);
    return job.Finish();
  }
};

TEST_F(IdxInterruptTest, CreateStopsAndKeepsNothingButOtherIndexes) {
  WriteFile(Path("keep/keep.txt"), "keepword\n");
  std::string kept = CreateIndex("Kept", {"--location", Path("keep")});
  WriteManyFiles("oldword");
  IdxRun run = Interrupted({"create", "Big", "--location", Path("many"), "--subfolders"});
  EXPECT_EQ(run.status, 130) << run.err;
  EXPECT_NE(run.err.find("cancelled"), std::string::npos) << run.err;
  EXPECT_TRUE(run.out.empty()) << run.out;
  IdxRun list = RunIdx({"list", "--json"});
  EXPECT_NE(list.out.find("\"name\":\"" + kept + "\""), std::string::npos) << list.out;
  EXPECT_EQ(list.out.find("\"description\":\"Big\""), std::string::npos) << list.out;
  EXPECT_EQ(RunIdx({"search", "keepword"}).status, 0);
}

TEST_F(IdxInterruptTest, UpdateAndRebuildStopAndKeepTheDefinition) {
  WriteManyFiles("oldword");
  WriteFile(Path("many/keep.txt"), "keepword\n");
  std::string name = CreateIndex("Big", {"--location", Path("many"), "--subfolders"});
  std::string before = ShownDefinition(RunIdx({"show", name, "--json"}).out);
  // Every file changes, so the update has them all to read again.
  WriteManyFiles("newword");

  IdxRun update = Interrupted({"update", name});
  EXPECT_EQ(update.status, 130) << update.err;
  EXPECT_NE(update.err.find("update of index " + name + " cancelled: the files read before "
                            "the stop are in the index, the others as they were before"),
            std::string::npos)
      << update.err;
  EXPECT_EQ(update.err.find("100%"), std::string::npos) << "a stopped update is not complete";
  EXPECT_EQ(ShownDefinition(RunIdx({"show", name, "--json"}).out), before);
  // Each file as the message says: read anew, or as it was.
  auto found = [&](const char* word) {
    IdxRun run = RunIdx({"search", word, "-i", name, "--json"});
    size_t at = run.out.find("\"found\":");
    return at == std::string::npos ? -1 : std::atoi(run.out.c_str() + at + 8);
  };
  EXPECT_EQ(found("oldword") + found("newword"), kManyFiles);
  IdxRun search = RunIdx({"search", "keepword"});
  EXPECT_EQ(search.status, 0) << search.err;
  EXPECT_NE(search.out.find(Path("many/keep.txt")), std::string::npos) << search.out;

  const int old_found = found("oldword");
  IdxRun rebuild = Interrupted({"rebuild", name});
  EXPECT_EQ(rebuild.status, 130) << rebuild.err;
  EXPECT_NE(rebuild.err.find("the index and its definition are kept"), std::string::npos)
      << rebuild.err;
  EXPECT_EQ(ShownDefinition(RunIdx({"show", name, "--json"}).out), before);
  // The old index answers as it did before the stopped rebuild.
  EXPECT_EQ(found("oldword"), old_found);
  EXPECT_EQ(found("oldword") + found("newword"), kManyFiles);
  // The kept definition builds the index again.
  IdxRun again = RunIdx({"rebuild", name});
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(RunIdx({"search", "newword", "-i", name}).status, 0);
}

}  // namespace
}  // namespace e2e
