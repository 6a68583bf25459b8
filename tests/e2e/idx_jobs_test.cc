// What idx says of its jobs and indexes: the summary line that ends every
// create, update and rebuild, the figures of list and show, folders left
// out by name (in create, update, which and edit), words joined by '_',
// and idx edit.
#include <unistd.h>

#include <regex>

#include "e2e_support.h"

namespace e2e {
namespace {

// `text` as a regular expression that matches it alone (a Windows path
// holds '\\', a path anywhere may hold '.').
std::string Literal(const std::string& text) {
  std::string pattern;
  for (char c : text) {
    if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) pattern += '\\';
    pattern += c;
  }
  return pattern;
}

class IdxJobsTest : public IdxTest {
 protected:
  // The number after `"key":` in a JSON line; -1 when it is not there.
  static long Field(const std::string& json, const std::string& key) {
    std::smatch match;
    if (!std::regex_search(json, match, std::regex("\"" + key + "\":(-?[0-9]+)"))) return -1;
    return std::stol(match[1]);
  }
  std::vector<std::string> Found(const std::string& request) {
    return FoundNames(RunIdx({"search", request}).out);
  }
};

TEST_F(IdxJobsTest, EveryJobEndsWithWhatItDid) {
  WriteFile(Path("docs/a.txt"), "alpha\n");
  WriteFile(Path("docs/b.txt"), "beta\n");
  WriteFile(Path("docs/bad.gz"), std::string("\x1F\x8B", 2) + "junk");
  IdxRun create = RunIdx({"create", "Jobs", "--location", Path("docs")});
  ASSERT_EQ(create.status, 0) << create.err;
  const std::string name = create.out.substr(std::string("created index ").size(), 7);
  const std::string list = Path("base/" + name + "/index-passed-over.txt");
  EXPECT_TRUE(std::regex_search(
      create.out,
      std::regex(": 3 files seen, 2 new, 0 changed, 0 removed, 1 unreadable \\('" +
                 Literal(Path("docs/bad.gz")) + "'; all in '" + Literal(list) +
                 "'\\); the index holds 2 files in [0-9.]+ KiB; [0-9.]+ s\n$")))
      << create.out;

  // One file changed, one added, one gone.
  WriteFile(Path("docs/a.txt"), "alpha again, longer\n");
  WriteFile(Path("docs/c.txt"), "gamma\n");
  ASSERT_EQ(unlink(Path("docs/b.txt").c_str()), 0);
  IdxRun update = RunIdx({"update", name, "--json"});
  ASSERT_EQ(update.status, 0) << update.err;
  const struct {
    const char* key;
    long value;
  } expected[] = {{"seen", 3}, {"new", 1}, {"changed", 1}, {"removed", 1},
                  {"unreadable", 1}, {"files", 2}};
  for (const auto& figure : expected) {
    EXPECT_EQ(Field(update.out, figure.key), figure.value) << figure.key << ": " << update.out;
  }
  EXPECT_NE(update.out.find("\"job\":\"update\",\"name\":\"" + name + "\""), std::string::npos);
  EXPECT_NE(update.out.find("\"passed_over_list\":\"" + Json(list) + "\""), std::string::npos)
      << update.out;
  EXPECT_GT(Field(update.out, "size_bytes"), 0);

  IdxRun rebuild = RunIdx({"rebuild", name});
  ASSERT_EQ(rebuild.status, 0) << rebuild.err;
  EXPECT_NE(rebuild.out.find("rebuilt index " + name +
                             ": 3 files seen, 2 new, 0 changed, 0 removed, 1 unreadable"),
            std::string::npos)
      << rebuild.out;

  // list and show give what the index holds and takes.
  IdxRun shown = RunIdx({"show", name, "--json"});
  EXPECT_EQ(Field(shown.out, "files"), 2) << shown.out;
  EXPECT_GT(Field(shown.out, "size_bytes"), 0) << shown.out;
  EXPECT_TRUE(std::regex_search(RunIdx({"list"}).out, std::regex("\n +2 files, [0-9.]+ KiB on disk\n")));
}

TEST_F(IdxJobsTest, FoldersLeftOutByNameAtAnyDepth) {
  WriteFile(Path("src/main.c"), "mainword\n");
  WriteFile(Path("src/.git/config"), "gitword\n");
  WriteFile(Path("src/lib/deep/node_modules/m.js"), "modword\n");
  WriteFile(Path("src/lib/keep.c"), "keepword\n");
  WriteFile(Path("src/Build/out.txt"), "buildword\n");  // names match without case
  WriteFile(Path("src/buildings/plan.txt"), "planword\n");  // a whole name only
  const std::string name = CreateIndex(
      "Source", {"--location", Path("src"), "--subfolders", "--exclude-dir", ".git,node_modules,build"});
  const struct {
    const char* word;
    size_t found;
  } searches[] = {{"mainword", 1}, {"keepword", 1}, {"planword", 1},
                  {"gitword", 0},  {"modword", 0},  {"buildword", 0}};
  for (const auto& search : searches) {
    EXPECT_EQ(Found(search.word).size(), search.found) << search.word;
  }
  IdxRun shown = RunIdx({"show", name, "--json"});
  EXPECT_NE(shown.out.find("\"excluded_folders\":[\".git\",\"node_modules\",\"build\"]"),
            std::string::npos)
      << shown.out;

  // An update takes no new file below them either.
  WriteFile(Path("src/.git/HEAD"), "headword\n");
  WriteFile(Path("src/more.c"), "moreword\n");
  ASSERT_EQ(RunIdx({"update", name}).status, 0);
  EXPECT_EQ(Found("headword").size(), 0u);
  EXPECT_EQ(Found("moreword").size(), 1u);

  // which: a file below a folder left out is not covered; a folder that
  // may hold such folders is covered in part.
  const struct {
    const char* path;
    int status;
    const char* answer;
  } lookups[] = {{"src/.git/config", 1, "covered by no index"},
                 {"src/lib/deep/node_modules", 1, "covered by no index"},
                 {"src/lib/keep.c", 0, "covered outright by"},
                 {"src/buildings/plan.txt", 0, "covered outright by"},
                 {"src/lib", 0, "covered in part by"}};
  for (const auto& lookup : lookups) {
    IdxRun which = RunIdx({"which", Path(lookup.path)});
    EXPECT_EQ(which.status, lookup.status) << lookup.path << ": " << which.err;
    EXPECT_NE(which.out.find(lookup.answer), std::string::npos) << lookup.path << ": " << which.out;
  }
}

TEST_F(IdxJobsTest, CodeWordsKeepTheirUnderscores) {
  WriteFile(Path("code/io.c"), "fcntl(fd, F_SETFL, O_NONBLOCK); __attribute__((unused))\n");
  WriteFile(Path("prose/io.txt"), "fcntl(fd, F_SETFL, O_NONBLOCK); __attribute__((unused))\n");
  const std::string code = CreateIndex("Code", {"--location", Path("code"), "--words", "code"});
  const std::string prose = CreateIndex("Prose", {"--location", Path("prose")});
  const struct {
    const char* request;
    size_t in_code;
    size_t in_prose;
  } cases[] = {
      {"O_NONBLOCK", 1, 1},    // one word there, a phrase of two here
      {"NONBLOCK", 0, 1},      // part of a word there
      {"__attribute__", 1, 1},
      {"attribute", 0, 1},
      {"O_NON*", 1, 1},
      {"\"F_SETFL O_NONBLOCK\"", 1, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FoundNames(RunIdx({"search", c.request, "-i", code}).out).size(), c.in_code)
        << c.request;
    EXPECT_EQ(FoundNames(RunIdx({"search", c.request, "-i", prose}).out).size(), c.in_prose)
        << c.request;
  }
  EXPECT_NE(RunIdx({"show", code, "--json"}).out.find("\"words\":\"code\""), std::string::npos);
  EXPECT_NE(RunIdx({"show", prose, "--json"}).out.find("\"words\":\"text\""), std::string::npos);
  EXPECT_EQ(RunIdx({"create", "Bad", "--location", Path("code"), "--words", "lisp"}).status, 2);
}

TEST_F(IdxJobsTest, EditChangesWhatTheIndexTakesAndHowItReadsWords) {
  WriteFile(Path("one/a.c"), "O_NONBLOCK\n");
  WriteFile(Path("one/vendor/v.c"), "vendorword\n");
  WriteFile(Path("one/notes.md"), "noteword\n");
  WriteFile(Path("two/b.c"), "secondword\n");
  const std::string name = CreateIndex("Edited", {"--location", Path("one"), "--subfolders"});
  ASSERT_EQ(Found("vendorword").size(), 1u);

  // Types and left-out folders: an update drops what is no longer taken.
  IdxRun edit = RunIdx({"edit", name, "--types", "*.c", "--exclude-dir", "vendor"});
  ASSERT_EQ(edit.status, 0) << edit.err;
  EXPECT_NE(edit.out.find("edited and updated index " + name + ": "), std::string::npos)
      << edit.out;
  EXPECT_NE(edit.out.find(" 2 removed,"), std::string::npos) << edit.out;
  EXPECT_EQ(Found("vendorword").size(), 0u);
  EXPECT_EQ(Found("noteword").size(), 0u);

  // Words and a location gone: the index is rebuilt.
  edit = RunIdx({"edit", name, "--words", "code", "--location", Path("two")});
  ASSERT_EQ(edit.status, 0) << edit.err;
  EXPECT_NE(edit.out.find("edited and rebuilt index " + name + ": 1 files seen, 1 new"),
            std::string::npos)
      << edit.out;
  EXPECT_EQ(Found("secondword").size(), 1u);
  EXPECT_EQ(Found("nonblock").size(), 0u);
  IdxRun shown = RunIdx({"show", name, "--json"});
  EXPECT_NE(shown.out.find("\"words\":\"code\""), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find("\"types\":[\"*.c\"]"), std::string::npos) << shown.out;

  // Refused before anything changes.
  const struct {
    std::vector<std::string> args;
    int status;
  } refused[] = {{{"edit", name}, 2},
                 {{"edit", name, "--words", "prose"}, 2},
                 {{"edit", name, "--subfolders", "--no-subfolders"}, 2},
                 {{"edit", name, "--location", Path("missing")}, 3},
                 {{"edit", "NOSUCH1", "--types", "*.c"}, 4}};
  for (const auto& c : refused) {
    EXPECT_EQ(RunIdx(c.args).status, c.status) << c.args.back();
  }
  EXPECT_EQ(RunIdx({"show", name, "--json"}).out, shown.out);
}

}  // namespace
}  // namespace e2e
