// idx end to end with the real engine: an index over a small tree of mixed
// files made, searched in every match mode and with restrictions, changed,
// updated, rebuilt and deleted; the lookup by path; and the answers to bad
// input, usage errors and output that cannot be written.
#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>

#include "e2e_support.h"

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include "e2e_support_posix.h"
#endif

namespace e2e {
namespace {

// The arguments for a trace line, each cut short.
std::string Shown(const std::vector<std::string>& args) {
  std::string shown;
  for (const std::string& arg : args) shown += (shown.empty() ? "" : " ") + arg.substr(0, 30);
  return shown;
}

std::set<std::string> AsSet(const std::vector<std::string>& names) {
  return std::set<std::string>(names.begin(), names.end());
}

class IdxCliTest : public IdxTest {
 protected:
  // Text, HTML, RTF, gzip, binary, nested folders, an excluded type and,
  // where the system lets the test make one, a symbolic-link loop; "walrus"
  // is in every indexed text file.
  void MakeTree() {
    tree_ = Path("tree");
    WriteFile(Path("tree/notes.txt"), "alpha walrus kettle walrus\n");
    WriteFile(Path("tree/page.html"),
              "<html><head><script>var scriptword;</script></head>"
              "<body><p>walrus <b>banjo</b></p></body></html>\n");
    WriteFile(Path("tree/letter.rtf"), "{\\rtf1\\ansi{\\fonttbl\\f0 Times;}\\f0 quokka walrus\\par}\n");
    WriteGzipFile(Path("tree/packed.txt.gz"), "gzipped marmot walrus\n");
    WriteFile(Path("tree/blob.bin"), std::string("\x00\x01\x02\x00\x00", 5) + "binaryzebra" +
                                       std::string("\x00\x00\x07\x00\x10", 5));
    WriteFile(Path("tree/scratch.tmp"), "walrus tmponlyword\n");
    WriteFile(Path("tree/deep/er/nested.md"), "nested pelican walrus\n");
    std::error_code error;
    std::filesystem::create_directory_symlink("../..", Path("tree/deep/er/loop"), error);
    if (error && idxlib_testing::kHasSymbolicLinks) FAIL() << "no link loop: " << error.message();
  }

  std::string tree_;
};

TEST_F(IdxCliTest, LifecycleOverMixedTree) {
  MakeTree();
  std::string name = CreateIndex("Mixed tree", {"--location", tree_, "--subfolders",
                                                "--exclude", "*.tmp"});
  ASSERT_EQ(name.size(), 7u);

  struct Case {
    std::vector<std::string> args;
    int status;
    std::set<std::string> files;
  };
  const std::set<std::string> all = {"notes.txt", "page.html", "letter.rtf", "packed.txt.gz",
                                     "nested.md"};
  const std::vector<Case> cases = {
      {{"walrus"}, 0, all},
      {{"quokka"}, 0, {"letter.rtf"}},
      {{"marmot"}, 0, {"packed.txt.gz"}},
      {{"binaryzebra"}, 0, {"blob.bin"}},
      {{"tmponlyword"}, 1, {}},
      {{"scriptword"}, 1, {}},
      {{"walr"}, 1, {}},
      {{"walr", "--prefix"}, 0, all},
      {{"lrus", "--suffix"}, 0, all},
      {{"alru", "--substring"}, 0, all},
      // The match mode applies to every term, operators and phrases kept.
      {{"quok OR marm", "--prefix"}, 0, {"letter.rtf", "packed.txt.gz"}},
      {{"(quok or pelic) AND walr", "--prefix"}, 0, {"letter.rtf", "nested.md"}},
      {{"okka AND NOT lrus", "--suffix"}, 1, {}},
      {{"\"pelican walr\" OR mot", "--substring"}, 0, {"nested.md", "packed.txt.gz"}},
      {{"walrus", "--types", "*.html,*.md"}, 0, {"page.html", "nested.md"}},
      {{"walrus", "--in", Path("tree/deep")}, 0, {"nested.md"}},
      {{"walrus", "--types", "*.txt", "--in", tree_}, 0, {"notes.txt"}},
      // The longest type list a search can carry still restricts it.
      {{"walrus", "--types", std::string(239, 'a')}, 1, {}},
      {{"walrus", "-i", name}, 0, all},
      {{"walrus", "-i", "mixed TREE"}, 0, all},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"search"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    IdxRun run = RunIdx(args);
    SCOPED_TRACE(Shown(c.args));
    EXPECT_EQ(run.status, c.status) << run.err;
    std::vector<std::string> found = FoundNames(run.out);
    // The link loop must not bring a file in twice.
    EXPECT_EQ(found.size(), AsSet(found).size()) << run.out;
    EXPECT_EQ(AsSet(found), c.files) << run.out;
  }

  // Best first: notes.txt holds the word twice.
  IdxRun ranked = RunIdx({"search", "walrus"});
  ASSERT_FALSE(FoundNames(ranked.out).empty());
  EXPECT_EQ(FoundNames(ranked.out)[0], "notes.txt");
  EXPECT_NE(ranked.out.find("     2  " + Path("tree/notes.txt")), std::string::npos) << ranked.out;
  EXPECT_NE(ranked.out.find("5 files found, 6 hits"), std::string::npos) << ranked.out;
  IdxRun json = RunIdx({"search", "walrus", "--json"});
  EXPECT_NE(json.out.find("\"found\":5,\"hits\":6"), std::string::npos) << json.out;
  EXPECT_NE(json.out.find("{\"path\":\"" + Json(Path("tree/notes.txt")) + "\",\"hits\":2,"),
            std::string::npos);

  // Change, add and delete files; the update sees all three.
  WriteFile(Path("tree/notes.txt"), "alpha kettle\n");
  WriteFile(Path("tree/deep/newcomer.txt"), "walrus newcomer\n");
  ASSERT_EQ(unlink((Path("tree/page.html")).c_str()), 0);
  // Time stamps are kept to the minute; what must change is the file.
  IdxRun updated = RunIdx({"update", name});
  ASSERT_EQ(updated.status, 0) << updated.err;
  const std::set<std::string> after = {"letter.rtf", "packed.txt.gz", "nested.md",
                                       "newcomer.txt"};
  EXPECT_EQ(AsSet(FoundNames(RunIdx({"search", "walrus"}).out)), after);
  EXPECT_EQ(AsSet(FoundNames(RunIdx({"search", "newcomer"}).out)),
            std::set<std::string>{"newcomer.txt"});

  IdxRun rebuilt = RunIdx({"rebuild", name});
  ASSERT_EQ(rebuilt.status, 0) << rebuilt.err;
  EXPECT_EQ(AsSet(FoundNames(RunIdx({"search", "walrus"}).out)), after);
  IdxRun shown = RunIdx({"show", name, "--json"});
  EXPECT_NE(shown.out.find("\"description\":\"Mixed tree\""), std::string::npos) << shown.out;
  EXPECT_EQ(shown.out.find("\"last_rebuild\":null"), std::string::npos) << shown.out;

  IdxRun deleted = RunIdx({"delete", name});
  ASSERT_EQ(deleted.status, 0) << deleted.err;
  EXPECT_EQ(RunIdx({"list", "--json"}).out, "[]\n");
  EXPECT_EQ(access(Path("base/" + name).c_str(), F_OK), -1) << "index folder left behind";
  EXPECT_EQ(RunIdx({"search", "walrus"}).status, 4);
}

TEST_F(IdxCliTest, WhichTellsOutrightPartialAndUncovered) {
  MakeTree();
  WriteFile(Path("other/doc.txt"), "other\n");
  std::string whole = CreateIndex("Whole tree", {"--location", tree_, "--subfolders"});
  // Kept outside the base directory; a relative folder is made absolute.
  ASSERT_TRUE(std::filesystem::create_directory(Path("indexes")));
  ASSERT_EQ(chdir(root_.c_str()), 0);
  std::string markdown = CreateIndex(
      "Markdown only", {"--location", "tree/deep", "--types", "*.md", "--index-dir", "indexes"});
  IdxRun shown = RunIdx({"show", markdown, "--json"});
  EXPECT_NE(shown.out.find("\"path\":\"" + Json(Path("tree/deep")) + "\""), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find("\"definition_file\":\"" + Json(Path("indexes/" + markdown + "/" + markdown)) +
                           ".ini\""),
            std::string::npos)
      << shown.out;
  struct Case {
    std::string path;
    int status;
    std::string verdict;
    std::set<std::string> names;
  };
  const std::vector<Case> cases = {
      {Path("tree/notes.txt"), 0, "outright", {whole}},
      {Path("tree/deep/er/nested.md"), 0, "outright", {whole}},
      {Path("tree/deep/plan.md"), 0, "outright", {whole, markdown}},
      {Path("tree/deep"), 0, "outright", {whole, markdown}},
      {root_, 0, "partial", {whole, markdown}},
      {Path("other/doc.txt"), 1, "none", {}},
      // Any name a search can give; a sibling sharing the tree's prefix is
      // another folder.
      {Path("tree/deep/semi;colon.md"), 0, "outright", {whole, markdown}},
      // Where the system allows such names.
      {Path("tree/deep/pi|pe.md"), 0, "outright", {whole, markdown}},
      {Path("tree/deep/ leading.md"), 0, "outright", {whole, markdown}},
      {Path("tree/deep/trailing.md "), 0, "outright", {whole}},
      {Path("tree/odd;dir|x /doc.md"), 0, "outright", {whole}},
      {tree_ + "-old/doc.md", 1, "none", {}},
  };
  WriteFile(Path("tree/deep/plan.md"), "plan\n");
  auto allowed = [](const Case& c) {
    return (idxlib_testing::kNamesMayHoldAnyCharacter || c.path.find('|') == std::string::npos) &&
           (idxlib_testing::kNamesMayEndInABlank || c.path.back() != ' ');
  };
  for (const Case& c : cases) {
    if (allowed(c) && !std::filesystem::exists(c.path)) WriteFile(c.path, "odd\n");
  }
  for (const Case& c : cases) {
    if (!allowed(c)) continue;
    SCOPED_TRACE(c.path);
    IdxRun run = RunIdx({"which", c.path, "--json"});
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_NE(run.out.find("\"coverage\":\"" + c.verdict + "\""), std::string::npos) << run.out;
    std::set<std::string> names;
    for (const std::string& name : {whole, markdown}) {
      if (run.out.find("\"name\":\"" + name + "\"") != std::string::npos) names.insert(name);
    }
    EXPECT_EQ(names, c.names) << run.out;
  }
  ASSERT_EQ(chdir(tree_.c_str()), 0);
  EXPECT_NE(RunIdx({"which", "notes.txt"}).out.find(Path("tree/notes.txt") + ": covered outright"),
            std::string::npos);
  ASSERT_EQ(chdir("/"), 0);
}

TEST_F(IdxCliTest, BadInputGivesOneClearLine) {
  MakeTree();
  std::string name = CreateIndex("Errors", {"--location", tree_});
  // Windows refuses such a name; idx must refuse it as a folder of indexes
  // wherever it exists.
  std::error_code made;
  std::filesystem::create_directory(Path("line\nbreak"), made);
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string says;
  };
  const std::vector<Case> cases = {
      {{"bogus"}, 2, "unknown command"},
      {{"create", "X"}, 2, "--location"},
      {{"create", "X", "--location", tree_, "--frobnicate"}, 2, "unknown option"},
      {{"create", "", "--location", tree_}, 2, "empty"},
      {{"create", "two\nlines", "--location", tree_}, 2, "control characters"},
      {{"create", std::string(400, 'd'), "--location", tree_}, 2, "at most 275"},
      {{"create", "X", "--location", Path("missing")}, 3, "does not exist"},
      {{"create", "X", "--location", Path("tree/notes.txt")}, 3, "is not a folder"},
      {{"create", "X", "--location", Path("semi;colon")}, 3, "';'"},
      {{"create", "X", "--location", tree_, "--types", "a\"b"}, 2, "not usable"},
      {{"create", "X", "--location", tree_, "--types", "../*.txt"}, 2, "not usable"},
      {{"create", "X", "--location", tree_, "--index-dir", Path("nowhere")}, 3, "does not exist"},
      {{"create", "Errors", "--location", tree_}, 3, "already exists"},
      // A description is also a NAME: another case of it, or a short name.
      {{"create", "ERRORS", "--location", tree_}, 3, "differ only in case"},
      {{"create", name, "--location", tree_}, 3, "already exists (" + name},
      {{"update", "no/such/name"}, 4, "no index is named"},
      {{"delete", "../../etc"}, 4, "no index is named"},
      {{"show"}, 2, "give one index NAME"},
      {{"search", "walrus", "-i", "nope"}, 4, "no index is named"},
      {{"search", "walrus", "-i"}, 2, "needs a value"},
      {{"search", std::string(300, 'w')}, 2, "at most 255"},
      {{"search", "walrus", "--prefix", "--suffix"}, 2, "only one of"},
      {{"search", "walrus", "--in", Path("missing")}, 3, "does not exist"},
      {{"search", "(walrus"}, 2, "request is not valid"},
      {{"which", Path("missing")}, 3, "does not exist"},
      {{"list", "extra"}, 2, "no arguments"},
      {{"--bogus"}, 2, "unknown option '--bogus'"},
      {{"help", "bogus"}, 2, "unknown command 'bogus'"},
      {{"show", "--", "--json"}, 4, "no index is named '--json'"},
      // Text quoted from the user is escaped: one line, no terminal control.
      {{"show", "two\nlines"}, 4, "no index is named 'two\\nlines'"},
      {{"\x1b[2Jwipe"}, 2, "unknown command '\\x1b[2Jwipe'"},
      {{"search", "walrus", "-i", "tab\there"}, 4, "'tab\\there'"},
      // (Windows takes command lines of at most 32767 characters.)
      {{"show", std::string(idxlib_testing::kNamesMayHoldAnyCharacter ? 100000 : 30000, 'n')}, 4,
       "no index is named"},
      {{"basedir", ""}, 2, "the folder is empty"},
      {{"create", "X", "--location", ""}, 3, "empty"},
      {{"create", "X", "--location", tree_, "--index-dir", ""}, 2, "empty"},
      // The definition file could not give such a folder back.
      {{"create", "X", "--location", tree_, "--index-dir", Path("line\nbreak")}, 2,
       "control characters"},
      // The engine carries a search's types in 255 characters; a cut list
      // would select every file.
      {{"search", "walrus", "--types", std::string(241, 'a')}, 2, "too long"},
      {{"search", "walrus", "--types", "*.a,*.b,*.c,*.d,*.e,*.f,*.g,*.h,*.i,*.j,*.k,*.l,*.m,"
                                        "*.n,*.o,*.p,*.q,*.r,*.s,*.t,*.u,*.v,*.w,*.x,*.y,*.z"},
       2, "too long"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Shown(c.args));
    IdxRun run = RunIdx(c.args);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_EQ(run.err.compare(0, 5, "idx: "), 0) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
  }
  // Nothing of the refused creates was registered.
  IdxRun list = RunIdx({"list", "--json"});
  EXPECT_EQ(list.out.find("\"name\":"), list.out.rfind("\"name\":")) << list.out;
  EXPECT_NE(list.out.find("\"name\":\"" + name + "\""), std::string::npos) << list.out;
}

#ifndef _WIN32
// A full disk and a closed pipe as stdout (POSIX devices and signals).
TEST_F(IdxCliTest, OutputThatCannotBeWrittenIsNoSuccess) {
  MakeTree();
  CreateIndex("Output", {"--location", tree_});
  int full = open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  int gone[2];
  ASSERT_EQ(pipe(gone), 0);
  close(gone[0]);
  struct Case {
    const char* where;
    int fd;
    bool ignore_sigpipe;
    int status;
    std::string says;  // empty: nothing on stderr
  };
  // A reader that went away ends idx quietly, as SIGPIPE would, whether
  // the signal is left to kill it or ignored by whoever started it.
  const Case cases[] = {
      {"full disk", full, false, 3, "could not be written in full (No space left on device)"},
      {"closed pipe", gone[1], false, 141, ""},
      {"closed pipe, SIGPIPE ignored", gone[1], true, 141, ""},
  };
  const std::vector<std::vector<std::string>> commands = {
      {"search", "walrus"}, {"list", "--json"}, {"show", "Output"}, {"--help"}};
  for (const Case& c : cases) {
    for (const std::vector<std::string>& args : commands) {
      SCOPED_TRACE(std::string(c.where) + ": " + Shown(args));
      signal(SIGPIPE, c.ignore_sigpipe ? SIG_IGN : SIG_DFL);
      IdxRun run = RunIdxInto(args, c.fd);
      signal(SIGPIPE, SIG_DFL);
      EXPECT_EQ(run.status, c.status) << run.err;
      if (c.says.empty()) {
        EXPECT_TRUE(run.err.empty()) << run.err;
      } else {
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
      }
    }
  }
  close(full);
  close(gone[1]);
}
#endif

TEST_F(IdxCliTest, UnusableRegistryStoreIsNamed) {
  if (!idxlib_testing::kRegistryIsAStoreFile) GTEST_SKIP() << "the registry is the system's";
  WriteFile(Path("damaged.db"), std::string(8192, 'x'));
  ASSERT_TRUE(std::filesystem::create_directory(Path("folder.db")));
  struct Case {
    std::string store;
    std::string says;
  };
  const Case cases[] = {{Path("damaged.db"), "it is damaged"},
                        {Path("folder.db"), "it is a folder"}};
  for (const Case& c : cases) {
    idxlib_testing::SetVariable("IDXLIB_REGISTRY", c.store.c_str());
    for (const char* command : {"list", "search"}) {
      IdxRun run = RunIdx({command, "walrus"});
      EXPECT_EQ(run.status, 3) << command << ": " << run.err;
      EXPECT_NE(run.err.find("'" + c.store + "' (IDXLIB_REGISTRY) cannot be used: " + c.says),
                std::string::npos)
          << run.err;
    }
  }
}

// On Windows IDXLIB_REGISTRY names keys of the current user; a store file's
// path, or a key elsewhere, is refused before any command reads or writes.
TEST_F(IdxCliTest, RegistryNamedOnWindowsIsAKeyOfTheCurrentUser) {
  if (idxlib_testing::kRegistryIsAStoreFile) GTEST_SKIP() << "the registry here is a store file";
  for (const std::string& named : {Path("registry.db"), std::string("HKEY_LOCAL_MACHINE\\Software\\x"),
                                   std::string("HKCU\\")}) {
    idxlib_testing::SetVariable("IDXLIB_REGISTRY", named.c_str());
    for (const char* command : {"list", "basedir"}) {
      IdxRun run = RunIdx({command});
      EXPECT_EQ(run.status, 3) << named << ": " << run.err;
      EXPECT_NE(run.err.find("IDXLIB_REGISTRY '" + named + "' names no key of the current user"),
                std::string::npos)
          << run.err;
    }
  }
}

TEST_F(IdxCliTest, EveryCommandHasHelp) {
  for (const char* command : {"create", "update", "rebuild", "check", "delete", "list", "show",
                              "search", "which", "basedir", "scheduler"}) {
    IdxRun run = RunIdx({command, "--help"});
    EXPECT_EQ(run.status, 0) << command;
    EXPECT_EQ(run.out.rfind(std::string("usage: idx ") + command, 0), 0u) << run.out;
    EXPECT_TRUE(run.err.empty()) << run.err;
  }
  IdxRun overview = RunIdx({"--help"});
  EXPECT_EQ(overview.status, 0);
  EXPECT_NE(overview.out.find("Exit status"), std::string::npos);
  IdxRun scheduler = RunIdx({"scheduler"});
  EXPECT_EQ(scheduler.status, 0);
  EXPECT_EQ(scheduler.out, "off\n");
}

}  // namespace
}  // namespace e2e
