// What an index job takes from the user's files and what it says about the
// rest: locations that cannot be reached, symbolic links, a stopped update,
// and the paths passed over for a limit or because they cannot be read.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <sqlite3.h>
#include <zlib.h>

#include <cstdlib>

#include "engine_fixture.h"
#include "page_checksums.h"

namespace dtss_test {
namespace {

using Names = std::vector<std::string>;

// Runs `sql`, which must change one row, on the database `file` in a child
// process, the way the engine writes it (page checksums kept); 0 when it did. The engine keeps its connections to an index open
// between jobs with a copy of SQLite of its own, whose locks a connection
// made here through this program's copy would not see (one process shares
// its file locks, not its SQLite), as a connection of another process does.
int ChangeOneRowElsewhere(const std::string& file, const char* sql) {
  pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, dtss::ChecksumVfsName());
    if (rc == SQLITE_OK) rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    const bool changedOne = rc == SQLITE_OK && sqlite3_changes(db) == 1;
    sqlite3_close(db);
    _exit(changedOne ? 0 : 1);
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

class FileWalkTest : public EngineTest {
 protected:
  // The notices of the last job: code and the path named.
  std::vector<std::pair<int32_t, std::string>> Notices() const {
    std::vector<std::pair<int32_t, std::string>> out;
    for (const SeenMessage& m : status_) {
      if (m.code == 3009 || m.code == 3012 || m.code == 3013) {
        int32_t stage = m.progress.stage;  // a packed field: copied, not bound
        EXPECT_EQ(stage, m.code - 3000);
        out.emplace_back(m.code, m.fileName.empty() ? m.fileFolder
                                                    : m.fileFolder + "/" + m.fileName);
      }
    }
    return out;
  }
  std::string PassedOverList() const {
    std::string path = index_ + "/index-passed-over.txt";
    return access(path.c_str(), F_OK) == 0 ? ReadAll(path) : "(none)";
  }
  void SetMaxFileMiB(uint32_t mib) {
    EngineOptionsRecord options{};
    options.size = sizeof(options);
    int16_t result = -1;
    api_.getOptions(&options, &result);
    options.maxFileMiB = mib;
    api_.setOptions(&options, &result);
    ASSERT_EQ(result, 0);
  }
};

// Each way a location can be lost keeps its indexed files through an
// update, says so, and lets the files go only once the location is back.
TEST_F(FileWalkTest, UnreachableLocationKeepsItsFilesUntilItIsBack) {
  struct Case {
    const char* name;
    std::string location;  // relative to docs_
    std::function<void(const std::string& docs)> lose;
    bool needsNonRoot;
  };
  const std::vector<Case> cases = {
      {"removed", "gone", [](const std::string& d) { std::system(("rm -rf " + d + "/gone").c_str()); },
       false},
      {"left empty on another device, as a disk not mounted", "gone",
       [](const std::string& d) {
         std::system(("rm -rf " + d + "/gone/*").c_str());
         // The folder now lies on another file system than when it was walked.
         std::string index = d.substr(0, d.rfind('/')) + "/index/index.ix";
         EXPECT_EQ(ChangeOneRowElsewhere(
                       index, "UPDATE settings SET value=value+1 WHERE key LIKE 'device:%gone'"),
                   0);
       },
       false},
      {"now a file", "gone",
       [](const std::string& d) {
         std::system(("rm -rf " + d + "/gone").c_str());
         WriteAll(d + "/gone", "a file where the folder was");
       },
       false},
      {"link to a folder that went", "link",
       [](const std::string& d) { std::system(("rm -rf " + d + "/mount").c_str()); }, false},
      {"parent now a file", "parent/gone",
       [](const std::string& d) {
         std::system(("rm -rf " + d + "/parent").c_str());
         WriteAll(d + "/parent", "x");
       },
       false},
      {"parent unreadable", "parent/gone",
       [](const std::string& d) { chmod((d + "/parent").c_str(), 0); }, true},
  };
  bool root = geteuid() == 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needsNonRoot && root) continue;
    std::system(("rm -rf " + docs_ + "/* " + index_ + "/*").c_str());
    std::string place = c.location == "link" ? "mount" : c.location;
    Doc(place + "/one.txt", "keptword one");
    Doc(place + "/sub/two.txt", "keptword two");
    Doc("other/o.txt", "otherword");
    if (c.location == "link") symlink((docs_ + "/mount").c_str(), (docs_ + "/link").c_str());
    std::string location = docs_ + "/" + c.location;
    Selection s;
    s.locations = {{location, true}, {docs_ + "/other", true}};
    ASSERT_EQ(Index(index_, s), 0);
    std::string shown = c.location == "link" ? "link" : c.location;
    ASSERT_EQ(Find("keptword"), (Names{shown + "/one.txt", shown + "/sub/two.txt"}));

    c.lose(docs_);
    IndexOptions add;
    add.create = false;
    EXPECT_EQ(Index(index_, s, add), 4);
    EXPECT_EQ(Notices(), (std::vector<std::pair<int32_t, std::string>>{{3009, location}}));
    EXPECT_EQ(Find("keptword"), (Names{shown + "/one.txt", shown + "/sub/two.txt"}));
    EXPECT_EQ(PassedOverList(), "unreachable\t" + location + "\n");
    chmod((docs_ + "/parent").c_str(), 0755);

    // Back, with one file truly gone: now it goes.
    std::system(("rm -rf " + docs_ + "/parent " + docs_ + "/gone").c_str());
    Doc(place + "/one.txt", "keptword one");
    EXPECT_EQ(Index(index_, s, add), 0);
    EXPECT_EQ(Notices().size(), 0u);
    EXPECT_EQ(Find("keptword"), (Names{shown + "/one.txt"}));
    EXPECT_EQ(PassedOverList(), "(none)");
  }
  // A location emptied where it was walked before is just empty.
  Doc("solo/one.txt", "soloword");
  Selection solo;
  solo.locations = {{docs_ + "/solo", true}};
  ASSERT_EQ(Index(index_, solo), 0);
  std::system(("rm -rf " + docs_ + "/solo/*").c_str());
  IndexOptions add;
  add.create = false;
  EXPECT_EQ(Index(index_, solo, add), 0);
  EXPECT_EQ(Find("soloword"), Names{});
  // A create (a rebuild) over a location that cannot be reached builds the
  // others and says so.
  Selection s;
  s.locations = {{docs_ + "/missing", true}, {docs_ + "/other", true}};
  EXPECT_EQ(Index(index_, s), 4);
  EXPECT_EQ(Notices().size(), 1u);
  EXPECT_EQ(Find("otherword"), Names{"other/o.txt"});
}

// Never a link to a folder; a link to a file only when its target lies
// outside every location, once per target; everything else under its own
// path. Search with and without an index, restrictions and updates agree.
TEST_F(FileWalkTest, EachFileOnceUnderItsOwnPath) {
  std::string outside = root_ + "/outside";
  Doc("docs/a.txt", "alpha common");
  Doc("docs/sub/b.txt", "bravo common");
  Doc("docs/sub/deep/c.txt", "charlie common");
  Doc("top.txt", "delta common");
  mkdir(outside.c_str(), 0755);
  mkdir((outside + "/p").c_str(), 0755);
  WriteAll(outside + "/o.txt", "oscar common");
  WriteAll(outside + "/p/q.txt", "quebec common");
  const std::vector<std::pair<std::string, std::string>> links = {
      {"linkdir", "docs/sub"}, {"linkdir2", "docs/sub"}, {"docs/up", ".."},
      {"outdir", outside + "/p"}, {"link.txt", "docs/a.txt"},
      {"out1.txt", outside + "/o.txt"}, {"out2.txt", outside + "/o.txt"},
      {"dangling.txt", "nowhere.txt"}};
  for (const auto& link : links) {
    ASSERT_EQ(symlink(link.second.c_str(), (docs_ + "/" + link.first).c_str()), 0);
  }
  const Names all = {"docs/a.txt", "docs/sub/b.txt", "docs/sub/deep/c.txt", "out1.txt",
                     "top.txt"};
  ASSERT_EQ(IndexDocs(), 0);
  EXPECT_EQ(Find("common"), all);
  SearchResult r = Search("common", {index_});
  EXPECT_EQ(r.foundCount, 5);
  EXPECT_EQ(Relative(Search("common", {}, "xfilter()", {{docs_, true}})), all);
  EXPECT_EQ(Relative(Search("bravo OR charlie", {index_}, "xfilter()",
                            {{docs_ + "/docs/sub", true}})),
            (Names{"docs/sub/b.txt", "docs/sub/deep/c.txt"}));
  EXPECT_EQ(Relative(Search("common", {index_}, "xfilter()", {{docs_ + "/linkdir", true}})),
            Names{});
  // An update finds every file where the create put it.
  IndexOptions add;
  add.create = false;
  ASSERT_EQ(IndexDocs(add), 0);
  for (const SeenMessage& m : status_) {
    EXPECT_FALSE(m.code == 3004 && !m.fileName.empty()) << m.fileName;
  }
  EXPECT_EQ(Find("common"), all);

  // A location that is itself a link is followed, under its own path.
  std::string via = root_ + "/via";
  ASSERT_EQ(symlink((docs_ + "/docs").c_str(), via.c_str()), 0);
  Selection s;
  s.locations = {{via, true}};
  ASSERT_EQ(Index(index_, s), 0);
  EXPECT_EQ(Find("alpha OR charlie"), (Names{via + "/a.txt", via + "/sub/deep/c.txt"}));
  // A folder taken first without its subfolders is walked again for a
  // later location that wants them.
  s.locations = {{docs_ + "/docs/sub", false}, {docs_, true}};
  ASSERT_EQ(Index(index_, s), 0);
  EXPECT_EQ(Find("common"), all);
}

// A stopped update keeps the files it finished, reports them, and does not
// claim to have completed.
TEST_F(FileWalkTest, StoppedUpdateKeepsWhatItFinishedAndSaysNoMore) {
  Doc("a.txt", "early");
  ASSERT_EQ(IndexDocs(), 0);
  for (int i = 0; i < 8; ++i) Doc("new" + std::to_string(i) + ".txt", "newword");
  size_t stopAt = 0;
  answer_ = [&](const SeenMessage& m) {
    if (m.code == 3004 && m.progress.filesIndexed == 3 && stopAt == 0) {
      stopAt = status_.size();
      return -2;
    }
    return 0;
  };
  IndexOptions add;
  add.create = false;
  IndexDocs(add);
  answer_ = nullptr;
  ASSERT_NE(stopAt, 0u);
  for (size_t i = stopAt; i < status_.size(); ++i) {
    const SeenMessage& m = status_[i];
    EXPECT_FALSE(m.code >= 3005 && m.code <= 3008) << "progress after the stop: " << m.code;
  }
  EXPECT_EQ(Find("newword").size(), 3u);
  ASSERT_EQ(IndexDocs(add), 0);
  EXPECT_EQ(Find("newword").size(), 8u);
}

// Paths passed over are named one by one, listed beside the index and in
// the log, and counted in the job's deciding message.
TEST_F(FileWalkTest, PassedOverPathsAreNamedAndListed) {
  SetMaxFileMiB(1);
  Doc("fine.txt", "fineword");
  Doc("bad.gz", std::string("\x1F\x8B", 2) + "no gzip stream at all");
  std::string large = "startword ";
  while (large.size() < (1u << 20) + 1000) large += "filler ";
  Doc("large.txt", large + " endword");
  {
    // Expands to twice the limit.
    std::string inner(2u << 20, ' ');
    inner.replace(0, 9, "packstart");
    inner.replace(inner.size() - 7, 7, "packend");
    gzFile gz = gzopen((docs_ + "/packed.gz").c_str(), "wb");
    ASSERT_NE(gz, nullptr);
    ASSERT_EQ(gzwrite(gz, inner.data(), static_cast<unsigned>(inner.size())),
              static_cast<int>(inner.size()));
    ASSERT_EQ(gzclose(gz), Z_OK);
  }
  // A folder whose path is longer than the system takes.
  std::string deep = docs_ + "/deep";
  mkdir(deep.c_str(), 0755);
  int fd = open(deep.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  std::string tooLong = deep;
  const std::string level(200, 'd');
  while (tooLong.size() <= 4096) {
    ASSERT_EQ(mkdirat(fd, level.c_str(), 0755), 0);
    int next = openat(fd, level.c_str(), O_RDONLY | O_DIRECTORY);
    close(fd);
    ASSERT_GE(next, 0);
    fd = next;
    tooLong += "/" + level;
  }
  close(fd);
  std::string log = root_ + "/engine.log";
  setenv("IDXLIB_ENGINE_LOG", log.c_str(), 1);
  EXPECT_EQ(IndexDocs(), 4);
  unsetenv("IDXLIB_ENGINE_LOG");
  auto notices = Notices();
  std::string decided = messages_.back();
  std::sort(notices.begin(), notices.end());
  const std::vector<std::pair<int32_t, std::string>> want = {
      {3012, docs_ + "/bad.gz"},
      {3013, docs_ + "/large.txt"},
      {3013, docs_ + "/packed.gz"},
      {3013, tooLong}};
  auto sortedWant = want;
  std::sort(sortedWant.begin(), sortedWant.end());
  EXPECT_EQ(notices, sortedWant);
  std::string list = PassedOverList();
  std::string logText = ReadAll(log);
  for (const auto& n : want) {
    EXPECT_NE(list.find((n.first == 3012 ? "unreadable\t" : "over-limit\t") + n.second + "\n"),
              std::string::npos)
        << n.second;
    EXPECT_NE(logText.find(n.second), std::string::npos) << n.second;
  }
  EXPECT_NE(logText.find("1 unreadable, 3 over a limit"), std::string::npos) << logText;
  EXPECT_NE(decided.find("3 paths over a limit"), std::string::npos) << decided;
  EXPECT_EQ(Find("fineword OR startword OR packstart"),
            (Names{"fine.txt", "large.txt", "packed.gz"}));
  EXPECT_EQ(Find("endword OR packend"), Names{});
}

}  // namespace
}  // namespace dtss_test
