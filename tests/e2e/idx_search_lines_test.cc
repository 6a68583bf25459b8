// idx search end to end beyond the file names: the lines shown under a file
// are the file's own lines (as the engine reads its format), numbered as an
// editor numbers them and bounded; a search without an index finds what an
// index of the same folder finds; files changed since their index's last
// update are marked.
#include <sys/stat.h>
#include <utime.h>

#include <ctime>
#include <sstream>

#include "e2e_support.h"

namespace e2e {
namespace {

using IdxSearchLinesTest = IdxTest;

// The lines of `content`, numbered from 1.
std::string LineOf(const std::string& content, size_t number) {
  std::istringstream in(content);
  std::string line;
  for (size_t k = 0; k < number && std::getline(in, line); ++k) {
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

// The lines idx printed under the result whose path ends in `ending`
// ("/a.txt", with the system's separator): "N:..", "N-..", "--", up to the
// blank line that ends them.
std::vector<std::string> LinesUnder(const std::string& out, const std::string& ending) {
  const std::string path = idxlib_testing::SystemPath(ending);
  std::vector<std::string> lines;
  std::istringstream in(out);
  std::string line;
  bool inside = false;
  while (std::getline(in, line)) {
    // A numbered line or a group's "--"; anything else ends them.
    size_t digits = line.find_first_not_of("0123456789");
    bool numbered = digits != 0 && digits != std::string::npos &&
                    (line[digits] == ':' || line[digits] == '-');
    if (inside && !numbered && line != "--") break;
    if (inside) lines.push_back(line);
    if (line.size() > path.size() && line.compare(line.size() - path.size(), path.size(), path) == 0) {
      inside = true;
    }
  }
  return lines;
}

TEST_F(IdxSearchLinesTest, LinesAreTheFilesOwnLinesInEveryFormat) {
  std::string plain;
  for (int k = 1; k <= 30; ++k) {
    plain += k % 10 == 0 ? "line " + std::to_string(k) + " holds the walrus\n"
                         : "line " + std::to_string(k) + "\n";
  }
  WriteFile(Path("docs/plain.txt"), plain);
  WriteFile(Path("docs/dos.txt"), "one\r\ntwo walrus\r\nthree\r\n");
  WriteFile(Path("docs/latin.txt"), "caf\xE9 one\nthe walrus caf\xE9\n");  // Windows-1252
  WriteFile(Path("docs/page.html"), "<html><body>\n<p>a <b>walrus</b> &amp; more</p>\n</body></html>\n");
  WriteFile(Path("docs/note.rtf"), "{\\rtf1\\ansi {\\b walrus} here\\par}\n");
  WriteGzipFile(Path("docs/packed.txt.gz"), "first\nsecond walrus\n");
  CreateIndex("Docs", {"--location", Path("docs")});

  IdxRun run = RunIdx({"search", "walrus", "--context", "1"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<std::string> expected_plain = {
      "9-" + LineOf(plain, 9),  "10:" + LineOf(plain, 10), "11-" + LineOf(plain, 11), "--",
      "19-" + LineOf(plain, 19), "20:" + LineOf(plain, 20), "21-" + LineOf(plain, 21), "--",
      "29-" + LineOf(plain, 29), "30:" + LineOf(plain, 30)};
  EXPECT_EQ(LinesUnder(run.out, "/plain.txt"), expected_plain) << run.out;
  EXPECT_EQ(LinesUnder(run.out, "/dos.txt"),
            (std::vector<std::string>{"1-one", "2:two walrus", "3-three"}));
  EXPECT_EQ(LinesUnder(run.out, "/latin.txt"),
            (std::vector<std::string>{"1-caf\xC3\xA9 one", "2:the walrus caf\xC3\xA9"}));
  EXPECT_EQ(LinesUnder(run.out, "/packed.txt.gz"),
            (std::vector<std::string>{"1-first", "2:second walrus"}));
  // Markup is read as the engine reads it: the text, not the tags.
  for (const char* name : {"/page.html", "/note.rtf"}) {
    std::vector<std::string> lines = LinesUnder(run.out, name);
    std::string matching;
    for (const std::string& line : lines) {
      if (line.find(':') != std::string::npos && line.find("walrus") != std::string::npos) matching = line;
    }
    EXPECT_NE(matching, "") << name << "\n" << run.out;
    EXPECT_EQ(matching.find('<'), std::string::npos) << matching;
    EXPECT_EQ(matching.find('\\'), std::string::npos) << matching;
  }

  // The bounds: matching lines per file, files with lines; and off.
  IdxRun bounded = RunIdx({"search", "walrus", "-i", "Docs", "--types", "plain.txt", "--context",
                           "0", "--context-matches", "2"});
  EXPECT_EQ(LinesUnder(bounded.out, "/plain.txt"),
            (std::vector<std::string>{"10:" + LineOf(plain, 10), "--", "20:" + LineOf(plain, 20)}));
  IdxRun few = RunIdx({"search", "walrus", "--context", "0", "--context-files", "1"});
  size_t numbered = 0;
  for (const char* name : {"/plain.txt", "/dos.txt", "/latin.txt", "/packed.txt.gz", "/page.html",
                           "/note.rtf"}) {
    numbered += LinesUnder(few.out, name).empty() ? 0 : 1;
  }
  EXPECT_EQ(numbered, 1u) << few.out;
  IdxRun off = RunIdx({"search", "walrus", "--files-only"});
  EXPECT_EQ(off.out.find("walrus\n"), std::string::npos) << off.out;
  EXPECT_EQ(FoundNames(off.out).size(), 6u);

  // JSON carries the same lines, with the places of the match.
  IdxRun json = RunIdx({"search", "walrus", "--types", "dos.txt", "--context", "0", "--json"});
  EXPECT_NE(json.out.find("\"lines\":[{\"line\":2,\"text\":\"two walrus\",\"match\":true,"
                          "\"marks\":[[4,10]]}],\"more_lines\":false"),
            std::string::npos)
      << json.out;
}

TEST_F(IdxSearchLinesTest, ColourOnlyWhenAskedOrOnATerminal) {
  WriteFile(Path("docs/a.txt"), "a walrus\n");
  CreateIndex("Docs", {"--location", Path("docs")});
  IdxRun always = RunIdx({"search", "walrus", "--context", "0", "--color", "always"});
  EXPECT_NE(always.out.find("a \x1b[01;31mwalrus\x1b[m"), std::string::npos) << always.out;
  // Not a terminal: no colour and no lines unless asked.
  IdxRun plain = RunIdx({"search", "walrus", "--context", "0"});
  EXPECT_EQ(plain.out.find('\x1b'), std::string::npos);
  EXPECT_EQ(RunIdx({"search", "walrus"}).out, "     1  " + Path("docs/a.txt") + "\n1 file found, 1 hit\n");
  struct Bad {
    std::vector<std::string> args;
  };
  const Bad bad[] = {{{"--color", "sometimes"}},
                     {{"--context", "-1"}},
                     {{"--context", "x"}},
                     {{"--context", "1", "--files-only"}},
                     {{"--no-index"}},
                     {{"--no-index", "--in", Path("docs"), "-i", "Docs"}}};
  for (const Bad& b : bad) {
    std::vector<std::string> args = {"search", "walrus"};
    args.insert(args.end(), b.args.begin(), b.args.end());
    EXPECT_EQ(RunIdx(args).status, 2) << b.args[0];
  }
}

TEST_F(IdxSearchLinesTest, SearchWithoutAnIndexFindsWhatTheIndexFinds) {
  WriteFile(Path("docs/a.txt"), "alpha beta walrus walrus\n");
  WriteFile(Path("docs/sub/b.html"), "<p>Walrus &amp; alpha</p>\n");
  WriteFile(Path("docs/sub/deeper/c.rtf"), "{\\rtf1 beta gamma\\par}\n");
  WriteGzipFile(Path("docs/d.txt.gz"), "gamma walrus\n");
  WriteFile(Path("docs/e.md"), "\"alpha beta\" delta\n");
  CreateIndex("Docs", {"--location", Path("docs"), "--subfolders"});
  for (const char* request : {"walrus", "alpha OR gamma", "\"alpha beta\"", "wal*", "beta NOT gamma",
                              "*ph*"}) {
    for (const std::vector<std::string>& types :
         {std::vector<std::string>{}, std::vector<std::string>{"--types", "*.txt,*.html"}}) {
      std::vector<std::string> indexed = {"search", request, "--in", Path("docs")};
      indexed.insert(indexed.end(), types.begin(), types.end());
      std::vector<std::string> direct = indexed;
      direct.push_back("--no-index");
      IdxRun with = RunIdx(indexed);
      IdxRun without = RunIdx(direct);
      EXPECT_EQ(without.out, with.out) << request;
      EXPECT_EQ(without.status, with.status) << request;
      EXPECT_NE(without.err.find("idx: no index was used"), std::string::npos) << without.err;
      EXPECT_EQ(with.err.find("no index was used"), std::string::npos) << with.err;
    }
  }
  // A folder that no index covers is searched without one, unasked.
  WriteFile(Path("elsewhere/x.txt"), "walrus\n");
  IdxRun uncovered = RunIdx({"search", "walrus", "--in", Path("elsewhere"), "--json"});
  EXPECT_EQ(uncovered.status, 0) << uncovered.err;
  EXPECT_NE(uncovered.out.find("\"path\":\"" + Json(Path("elsewhere/x.txt")) + "\",\"hits\":1,\"index\":null"),
            std::string::npos)
      << uncovered.out;
  EXPECT_NE(uncovered.out.find("\"no_index\":true"), std::string::npos);
  EXPECT_NE(uncovered.err.find("idx: no index was used: the files under " + Path("elsewhere") +
                               " were read in "),
            std::string::npos)
      << uncovered.err;
}

TEST_F(IdxSearchLinesTest, FilesChangedSinceTheLastUpdateAreMarked) {
  WriteFile(Path("docs/old.txt"), "walrus\n");
  WriteFile(Path("docs/new.txt"), "walrus\n");
  std::string name = CreateIndex("Docs", {"--location", Path("docs")});
  // Modified two minutes after now: after the update's minute, on any clock.
  struct utimbuf later;
  later.actime = later.modtime = std::time(nullptr) + 120;
  ASSERT_EQ(utime(Path("docs/new.txt").c_str(), &later), 0);

  IdxRun text = RunIdx({"search", "walrus"});
  EXPECT_NE(text.out.find(Path("docs/new.txt") + "  (changed since the last update)\n"),
            std::string::npos)
      << text.out;
  EXPECT_NE(text.out.find(Path("docs/old.txt") + "\n"), std::string::npos) << text.out;
  EXPECT_NE(text.err.find("1 file found in index " + name + " has changed since its last update"),
            std::string::npos)
      << text.err;
  IdxRun json = RunIdx({"search", "walrus", "--json"});
  EXPECT_NE(json.out.find(Json(Path("docs/new.txt")) + "\",\"hits\":1,\"index\":\"" + name +
                          "\",\"changed\":true"),
            std::string::npos)
      << json.out;
  EXPECT_NE(json.out.find("\"changed\":1,"), std::string::npos) << json.out;
}

}  // namespace
}  // namespace e2e
