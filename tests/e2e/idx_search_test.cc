// idx search end to end with the real engine: every answer true. Files gone
// since the last update are left out of the list and the totals and said;
// every index left out of a search of several is named with its reason, and
// the exit status says why when all of them were; names of any bytes are
// found, printed escaped and given exactly in JSON.
#include <unistd.h>

#include <algorithm>

#include "e2e_support.h"
#include "win32/files.h"

namespace e2e {
namespace {

size_t Lines(const std::string& text) { return std::count(text.begin(), text.end(), '\n'); }

using IdxSearchTest = IdxTest;

TEST_F(IdxSearchTest, StaleFilesAreLeftOutCountedAndSaid) {
  WriteFile(Path("docs/kept.txt"), "walrus\n");
  WriteFile(Path("docs/gone.txt"), "walrus walrus\n");
  std::string name = CreateIndex("Docs", {"--location", Path("docs")});
  ASSERT_EQ(unlink(Path("docs/gone.txt").c_str()), 0);

  IdxRun text = RunIdx({"search", "walrus"});
  EXPECT_EQ(text.status, 0) << text.err;
  EXPECT_EQ(text.out, "     1  " + Path("docs/kept.txt") + "\n1 file found, 1 hit\n");
  EXPECT_NE(text.err.find("1 file found in index " + name + " is gone since its last update"),
            std::string::npos)
      << text.err;
  EXPECT_NE(text.err.find("run 'idx update " + name + "'"), std::string::npos) << text.err;
  IdxRun json = RunIdx({"search", "walrus", "--json"});
  EXPECT_NE(json.out.find("\"found\":1,\"hits\":1,\"stale\":1,\"update_due\":[\"" + name +
                          "\"],\"results\":[{\"path\":\"" + Json(Path("docs/kept.txt")) + "\",\"hits\":1,\"index\":\"" +
                          name + "\",\"changed\":false}]"),
            std::string::npos)
      << json.out;

  // Nothing left that exists: nothing found.
  ASSERT_EQ(unlink(Path("docs/kept.txt").c_str()), 0);
  IdxRun none = RunIdx({"search", "walrus"});
  EXPECT_EQ(none.status, 1) << none.err;
  EXPECT_EQ(none.out, "0 files found, 0 hits\n");
  EXPECT_NE(none.err.find("2 files found in index " + name + " are gone"), std::string::npos)
      << none.err;

  ASSERT_EQ(RunIdx({"update", name}).status, 0);
  IdxRun updated = RunIdx({"search", "walrus", "--json"});
  EXPECT_EQ(updated.status, 1);
  EXPECT_TRUE(updated.err.empty()) << updated.err;
  EXPECT_NE(updated.out.find("\"stale\":0,\"update_due\":[]"), std::string::npos) << updated.out;
}

// Indexes that cannot be searched: one that an update holds, one whose
// index file is damaged, one whose index files are gone.
TEST_F(IdxSearchTest, IndexesLeftOutAreNamedAndTheirReasonIsTheStatus) {
  WriteFile(Path("docs/one.txt"), "walrus\n");
  std::string good = CreateIndex("Good", {"--location", Path("docs")});
  std::string busy = CreateIndex("Busy", {"--location", Path("docs")});
  std::string damaged = CreateIndex("Damaged", {"--location", Path("docs")});
  std::string missing = CreateIndex("Missing", {"--location", Path("docs")});
  WriteFile(Path("base/" + damaged + "/index.ix"), std::string(4096, 'x'));
  ASSERT_EQ(unlink(Path("base/" + missing + "/index.ix").c_str()), 0);
  // Held as an update holds it.
  HANDLE lock = CreateFileA(Path("base/" + busy + "/LOCK.FIL").c_str(), GENERIC_WRITE, 0, nullptr,
                            CREATE_NEW, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  ASSERT_NE(lock, INVALID_HANDLE_VALUE);

  struct Case {
    std::vector<std::string> indexes;
    int status;
    std::vector<std::string> says;  // on stderr, one line each
  };
  const std::string busy_line = "index " + busy + " was left out: another update or rebuild";
  const std::string damaged_line = "index " + damaged + " was left out: it is damaged";
  const std::string missing_line = "index " + missing + " was left out: it has no index files";
  const std::vector<Case> cases = {
      {{good, busy, damaged, missing}, 0, {busy_line, damaged_line, missing_line}},
      {{good, damaged}, 0, {damaged_line}},
      {{busy}, 5, {"index " + busy + " is in use"}},
      {{damaged}, 7, {"index " + damaged + " is damaged"}},
      {{missing}, 7, {"index " + missing + " has no index files"}},
      {{busy, damaged}, 7, {"index " + busy + " is in use", "index " + damaged + " is damaged"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"search", "walrus"};
    for (const std::string& index : c.indexes) args.insert(args.end(), {"-i", index});
    SCOPED_TRACE(testing::Message() << "case " << (&c - cases.data()));
    IdxRun run = RunIdx(args);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_EQ(Lines(run.err), c.says.size()) << run.err;
    for (const std::string& line : c.says) {
      EXPECT_NE(run.err.find(line), std::string::npos) << run.err;
    }
    EXPECT_EQ(run.out.find(Path("docs/one.txt")) != std::string::npos, c.status == 0) << run.out;
  }
  IdxRun json = RunIdx({"search", "walrus", "--json", "-i", good, "-i", busy, "-i", damaged,
                        "-i", missing});
  EXPECT_NE(json.out.find("\"skipped_busy\":true,\"skipped\":[{\"name\":\"" + busy +
                          "\",\"reason\":\"busy\"},{\"name\":\"" + damaged +
                          "\",\"reason\":\"damaged\"},{\"name\":\"" + missing +
                          "\",\"reason\":\"missing\"}],\"found\":1"),
            std::string::npos)
      << json.out;
  CloseHandle(lock);
}

// A file in two indexes is found once, with its hits, and ranked among the
// others as one search of both would rank it.
TEST_F(IdxSearchTest, SeveralIndexesGiveEachFileOnceBestFirst) {
  WriteFile(Path("a/one.txt"), "walrus\n");
  WriteFile(Path("a/three.txt"), "walrus walrus walrus\n");
  WriteFile(Path("b/two.txt"), "walrus walrus\n");
  CreateIndex("A", {"--location", Path("a")});
  CreateIndex("Both", {"--location", Path("a"), "--location", Path("b")});
  IdxRun run = RunIdx({"search", "walrus"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "     3  " + Path("a/three.txt") + "\n     2  " + Path("b/two.txt") +
                         "\n     1  " + Path("a/one.txt") + "\n3 files found, 6 hits\n");
}

// Names that hold a line end, " -> ", a leading '*' or a terminal escape are
// found like any other; idx prints them escaped, one line each, and JSON
// gives them exactly.
TEST_F(IdxSearchTest, AnyNameIsFoundPrintedEscapedAndGivenExactly) {
  if (!idxlib_testing::kNamesMayHoldAnyCharacter) GTEST_SKIP() << "file names here hold none of these";
  struct Case {
    std::string name;
    std::string printed;
    std::string json;
  };
  const Case cases[] = {
      {"line\nbreak.txt", "line\\nbreak.txt", "line\\nbreak.txt"},
      {"a -> b.txt", "a -> b.txt", "a -> b.txt"},
      {"*star.txt", "*star.txt", "*star.txt"},
      {"\x1b[2Jwipe.txt", "\\x1b[2Jwipe.txt", "\\u001b[2Jwipe.txt"},
      {"back\\slash\r.txt", "back\\slash\\r.txt", "back\\\\slash\\r.txt"},
  };
  for (const Case& c : cases) WriteFile(Path("docs/" + c.name), "walrus\n");
  CreateIndex("Odd names", {"--location", Path("docs")});
  IdxRun text = RunIdx({"search", "walrus"});
  EXPECT_EQ(text.status, 0) << text.err;
  EXPECT_EQ(Lines(text.out), std::size(cases) + 1) << text.out;
  EXPECT_EQ(text.out.find('\x1b'), std::string::npos);
  EXPECT_NE(text.out.find("5 files found"), std::string::npos) << text.out;
  IdxRun json = RunIdx({"search", "walrus", "--json"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.printed);
    EXPECT_NE(text.out.find("     1  " + Path("docs/" + c.printed) + "\n"), std::string::npos)
        << text.out;
    EXPECT_NE(json.out.find("\"path\":\"" + Path("docs/" + c.json) + "\""), std::string::npos)
        << json.out;
  }
}

}  // namespace
}  // namespace e2e
