// The engine driven through its entry points: index jobs, search jobs and
// the messages they send.
#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <set>
#include <thread>
#include <tuple>

#include "engine_fixture.h"
#include "page_checksums.h"

namespace dtss_test {
namespace {

namespace fs = std::filesystem;

using Names = std::vector<std::string>;


TEST_F(EngineTest, VersionAndRecordSizes) {
  int16_t major = 0, minor = -1;
  api_.version(&major, &minor);
  EXPECT_GE(major, 4);
  EXPECT_GE(minor, 0);
  EngineInitRecord bad{};
  bad.size = 1092 + 1;
  int16_t result = 0;
  api_.init(&bad, &result);
  EXPECT_EQ(result, -1);
  api_.init(nullptr, &result);
  EXPECT_EQ(result, -1);
}

// Where the engine carries SQLite in itself, a host that loads it finds none
// of SQLite's names in it or behind it: a host's own SQLite is never ours.
TEST_F(EngineTest, SqliteOfItsOwnWithHiddenNames) {
#if IDXLIB_SQLITE_LINKED_IN
  EXPECT_EQ(idxlib_testing::ModuleFunction(handle_, "sqlite3_libversion"), nullptr);
#else
  GTEST_SKIP() << "this build links the shared SQLite";
#endif
}

TEST_F(EngineTest, EachFormatIsIndexedWithItsTypeCode) {
  std::string utf16 = "\xFF\xFE";
  for (char c : std::string("sixteenword here")) {
    utf16 += c;
    utf16 += '\0';
  }
  Doc("plain.txt", "plainword and more");
  Doc("utf8.txt", "caf\xC3\xA9 utf8word");
  Doc("ansi.txt", "na\xEFve ansiword");  // Windows-1252 i diaeresis
  Doc("wide.txt", utf16);
  Doc("page.html",
      "<html><head><style>stylejunk{}</style><script>scriptjunk()</script>"
      "</head><body><p title=\"attrjunk\">htmlword &amp; caf&eacute; &#x41;&#66;C"
      "</p><!-- commentjunk --></body></html>");
  Doc("data.xml", "<?xml version=\"1.0\"?><r><![CDATA[cdataword]]><t>xmlword</t></r>");
  Doc("doc.rtf",
      "{\\rtf1\\ansi{\\fonttbl{\\f0 fontjunk;}}{\\*\\generator genjunk;}"
      "\\f0 rtfword caf\\'e9 \\u8364? euro\\par next}");
  Doc("pack.gz", Gzip("gzipword inside"));
  std::string binary("\x01\x02\x00\x03", 4);
  binary += "binaryword";
  binary += std::string("\x00\x01", 2) + "ab" + std::string("\x00", 1);
  Doc("prog.bin", binary);
  ASSERT_EQ(IndexDocs(), 0) << (messages_.empty() ? "" : messages_.back());

  std::map<std::string, int> types;
  for (const SeenMessage& m : status_) {
    uint16_t type = m.progress.typeCode;
    if (m.code == 3004 && !m.fileName.empty()) types[m.fileName] = type;
  }
  EXPECT_EQ(types["plain.txt"], 203);
  EXPECT_EQ(types["utf8.txt"], 203);
  EXPECT_EQ(types["ansi.txt"], 202);
  EXPECT_EQ(types["wide.txt"], 203);
  EXPECT_EQ(types["page.html"], 208);
  EXPECT_EQ(types["data.xml"], 208);
  EXPECT_EQ(types["doc.rtf"], 212);
  EXPECT_EQ(types["pack.gz"], 223);
  EXPECT_EQ(types["prog.bin"], 207);

  struct Case {
    const char* request;
    Names expected;
  } cases[] = {
      {"plainword", {"plain.txt"}},
      {"utf8word caf\xC3\xA9", {"utf8.txt"}},
      {"na\xC3\xAFve", {"ansi.txt"}},
      {"sixteenword", {"wide.txt"}},
      {"htmlword", {"page.html"}},
      {"abc", {"page.html"}},
      {"caf\xC3\xA9", {"doc.rtf", "page.html", "utf8.txt"}},
      {"stylejunk OR scriptjunk OR attrjunk OR commentjunk", {}},
      {"cdataword xmlword", {"data.xml"}},
      {"rtfword \xE2\x82\xAC euro next", {"doc.rtf"}},
      {"fontjunk OR genjunk OR ansi OR rtf1", {}},
      {"gzipword", {"pack.gz"}},
      {"binaryword", {"prog.bin"}},
      {"ab", {}},  // a run shorter than the shortest kept
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Find(c.request), c.expected) << c.request;
  }
}

TEST_F(EngineTest, BinaryFilesSkippedOnRequest) {
  Doc("prog.bin", std::string("\x00\x01", 2) + "binaryword" + std::string("\x00", 1));
  IndexOptions options;
  options.skipBinary = true;
  ASSERT_EQ(IndexDocs(options), 0);
  EXPECT_EQ(Find("binaryword"), Names{});
}

TEST_F(EngineTest, SelectionByNamesAndSubfolderMarks) {
  Doc("a.txt", "common");
  Doc("b.log", "common");
  Doc("c.TXT", "common");
  Doc("skip.txt", "common");
  Doc("sub/d.txt", "common");
  Doc("sub/deeper/e.txt", "common");
  Doc("flat/f.txt", "common");
  Doc("flat/inner/g.txt", "common");
  Selection s;
  s.locations = {{docs_ + "/sub", true}, {docs_ + "/flat", false}, {docs_, false}};
  s.include = {"*.txt"};
  s.exclude = {"skip.*"};
  ASSERT_EQ(Index(index_, s), 0);
  EXPECT_EQ(Find("common"),
            (Names{"a.txt", "c.TXT", "flat/f.txt", "sub/d.txt", "sub/deeper/e.txt"}));
}

TEST_F(EngineTest, SymbolicLinkLoopsAndTheIndexFolderAreNotFollowed) {
  Doc("tree/a.txt", "loopword");
  std::error_code error;
  fs::create_directory_symlink(docs_ + "/tree", docs_ + "/tree/back", error);
  if (error) GTEST_SKIP() << "no symbolic links here: " << error.message();
  fs::create_directory_symlink(docs_, docs_ + "/tree/up", error);
  ASSERT_FALSE(error) << error.message();
  std::string inside = docs_ + "/idx";
  fs::create_directory(inside);
  Selection s;
  s.locations = {{docs_, true}};
  ASSERT_EQ(Index(inside, s), 0);
  SearchResult r = Search("loopword", {inside});
  EXPECT_EQ(r.foundCount, 1);
  // The index's own files are never taken as documents.
  EXPECT_EQ(Relative(Search("sqlite OR fts5 OR fulltext", {inside})), Names{});
}

class ChangeDetectionTest : public EngineTest,
                            public ::testing::WithParamInterface<uint32_t> {};

// Run with the words of a build in one part and in several.
TEST_P(ChangeDetectionTest, NewChangedDeletedDeselected) {
  SetWriterParts(api_, GetParam());
  Doc("keep.txt", "alpha keep");
  Doc("change.txt", "alpha before");
  Doc("gone.txt", "alpha gone");
  Doc("drop.txt", "alpha drop");
  Selection s;
  s.locations = {{docs_, true}};
  s.exclude = {};
  ASSERT_EQ(Index(index_, s), 0);
  ASSERT_EQ(Find("alpha").size(), 4u);

  Doc("new.txt", "alpha new");
  Doc("change.txt", "alpha after, longer now");
  fs::remove(docs_ + "/gone.txt");
  s.exclude = {"drop.txt"};
  IndexOptions add;
  add.create = false;
  ASSERT_EQ(Index(index_, s, add), 0);
  // Only the new and the changed file were read again.
  int stored = 0;
  for (const SeenMessage& m : status_) {
    if (m.code == 3004 && !m.fileName.empty()) ++stored;
  }
  EXPECT_EQ(stored, 2);
  EXPECT_EQ(Find("alpha"), (Names{"change.txt", "keep.txt", "new.txt"}));
  EXPECT_EQ(Find("before"), Names{});
  EXPECT_EQ(Find("after"), Names{"change.txt"});
  EXPECT_EQ(Find("*fte*"), Names{"change.txt"});  // the word list follows
  // A second round changes files stored by the update and by the build.
  Doc("new.txt", "alpha renewed");
  Doc("keep.txt", "alpha kept as it was, nearly");
  ASSERT_EQ(Index(index_, s, add), 0);
  EXPECT_EQ(Find("new"), Names{});
  EXPECT_EQ(Find("keep"), Names{});
  EXPECT_EQ(Find("renewed OR kept"), (Names{"keep.txt", "new.txt"}));
  EXPECT_EQ(Find("alpha").size(), 3u);
}

// A create lists the files it walks in the new index before reading them:
// a file reached through two locations is one file, and a file it does not
// index (a binary file skipped) leaves no row that an update would take as
// unchanged.
TEST_P(ChangeDetectionTest, CreateListsEachFileOnceAndOnlyWhatItIndexed) {
  SetWriterParts(api_, GetParam());
  for (int i = 0; i < 7; ++i) Doc("sub/f" + std::to_string(i) + ".txt", "listed");
  Doc("top.txt", "listed");
  Doc("prog.bin", std::string("\x00\x01", 2) + "binaryword" + std::string("\x00", 1));
  Selection s;
  s.locations = {{docs_, true}, {docs_ + "/sub", false}};
  IndexOptions create;
  create.skipBinary = true;
  ASSERT_EQ(Index(index_, s, create), 0);
  SearchResult r = Search("listed", {index_});
  EXPECT_EQ(r.foundCount, 8);
  EXPECT_EQ(r.files.size(), 8u);
  EXPECT_EQ(Find("binaryword"), Names{});

  IndexOptions add;
  add.create = false;
  ASSERT_EQ(Index(index_, s, add), 0);
  std::vector<std::string> stored;
  for (const SeenMessage& m : status_) {
    if (m.code == 3004 && !m.fileName.empty()) stored.push_back(m.fileName);
  }
  EXPECT_EQ(stored, std::vector<std::string>{"prog.bin"});
  EXPECT_EQ(Find("binaryword"), Names{"prog.bin"});
  EXPECT_EQ(Search("listed", {index_}).foundCount, 8);
}
// The stored row of the file of that name: id, type code, size.
std::tuple<int64_t, int, int64_t> StoredFile(const std::string& index, const std::string& name) {
  std::tuple<int64_t, int, int64_t> row{0, 0, 0};
  sqlite3* db = nullptr;
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_open_v2((index + "/index.ix").c_str(), &db, SQLITE_OPEN_READONLY,
                      dtss::ChecksumVfsName()) == SQLITE_OK &&
      sqlite3_prepare_v2(db, "SELECT id, type, size FROM files WHERE path LIKE ?1", -1, &stmt,
                         nullptr) == SQLITE_OK) {
    std::string pattern = "%" + name;
    sqlite3_bind_text(stmt, 1, pattern.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(stmt) == SQLITE_ROW) {
      row = {sqlite3_column_int64(stmt, 0), sqlite3_column_int(stmt, 1),
             sqlite3_column_int64(stmt, 2)};
    }
  }
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return row;
}

// A file written anew with the words it had (here the same text in another
// character set) is not stored again: it keeps its id and the rows of its
// words, takes its new type and stamp, and counts as changed.
TEST_P(ChangeDetectionTest, AFileWrittenAnewWithItsWordsTakesOnlyItsNewTypeAndStamp) {
  SetWriterParts(api_, GetParam());
  std::string path = Doc("same.txt", "caf\xc3\xa9 beta beta");
  Doc("other.txt", "beta");
  ASSERT_EQ(IndexDocs(), 0);
  const auto before = StoredFile(index_, "same.txt");
  ASSERT_EQ(std::get<1>(before), 203);
  const std::string ansi = "caf\xe9 beta beta";
  WriteAll(path, ansi);
  IndexOptions add;
  add.create = false;
  ASSERT_EQ(IndexDocs(add), 0);
  EXPECT_NE(ReadAll(index_ + "/index-summary.txt").find("changed\t1\n"), std::string::npos);
  const auto after = StoredFile(index_, "same.txt");
  EXPECT_EQ(std::get<0>(after), std::get<0>(before));
  EXPECT_EQ(std::get<1>(after), 202);
  EXPECT_EQ(std::get<2>(after), static_cast<int64_t>(ansi.size()));
  EXPECT_EQ(Find("caf\xc3\xa9"), Names{"same.txt"});
  EXPECT_EQ(Find("beta"), (Names{"other.txt", "same.txt"}));
  EXPECT_EQ(Search("beta", {index_}).totalHits, 3);
  // Its stamp was taken: the next update finds nothing changed.
  ASSERT_EQ(IndexDocs(add), 0);
  EXPECT_NE(ReadAll(index_ + "/index-summary.txt").find("changed\t0\n"), std::string::npos);
}
INSTANTIATE_TEST_SUITE_P(Parts, ChangeDetectionTest, ::testing::Values(1u, 3u));

TEST_F(EngineTest, SkipUnchangedOptionDecidesWhetherStampsAreTrusted) {
  std::string path = Doc("same.txt", "first1");
  // A stamp of whole seconds, which every system can put back exactly.
  const fs::file_time_type before =
      std::chrono::time_point_cast<std::chrono::seconds>(fs::last_write_time(path));
  fs::last_write_time(path, before);
  ASSERT_EQ(IndexDocs(), 0);
  WriteAll(path, "second");  // same size; the stamp is put back below
  fs::last_write_time(path, before);
  IndexOptions add;
  add.create = false;
  ASSERT_EQ(IndexDocs(add), 0);
  EXPECT_EQ(Find("first1"), Names{"same.txt"});  // trusted the stamp

  EngineOptionsRecord options{};
  options.size = sizeof(options);
  int16_t result = -1;
  api_.getOptions(&options, &result);
  ASSERT_EQ(result, 0);
  EXPECT_EQ(options.skipUnchanged, 1u);
  options.skipUnchanged = 0;
  api_.setOptions(&options, &result);
  ASSERT_EQ(IndexDocs(add), 0);
  EXPECT_EQ(Find("first1"), Names{});
  EXPECT_EQ(Find("second"), Names{"same.txt"});
}

TEST_F(EngineTest, MinTextRunOptionSetsTheShortestBinaryRun) {
  Doc("prog.bin", std::string("\x00", 1) + "abc" + std::string("\x00", 1) +
                      "abcdef" + std::string("\x01", 1));
  ASSERT_EQ(IndexDocs(), 0);
  EXPECT_EQ(Find("abc"), Names{});
  EXPECT_EQ(Find("abcdef"), Names{"prog.bin"});
  EngineOptionsRecord options{};
  options.size = sizeof(options);
  int16_t result = -1;
  api_.getOptions(&options, &result);
  options.minTextRun = 3;  // what the library sets before each job
  api_.setOptions(&options, &result);
  ASSERT_EQ(IndexDocs(), 0);
  EXPECT_EQ(Find("abc"), Names{"prog.bin"});
}

TEST_F(EngineTest, CaseAndAccentSettings) {
  Doc("upper.txt", "Straße CAFÉ");
  Doc("lower.txt", "strasse cafe");
  struct Case {
    bool caseSensitive, accentSensitive;
    const char* request;
    Names expected;
  } cases[] = {
      {false, true, "café", {"upper.txt"}},
      {false, true, "CAFE", {"lower.txt"}},
      {false, false, "cafe", {"lower.txt", "upper.txt"}},
      {true, true, "CAFÉ", {"upper.txt"}},
      {true, true, "café", {}},
      {true, false, "CAFE", {"upper.txt"}},
      {true, false, "cafe", {"lower.txt"}},
      {false, true, "STRASSE", {"lower.txt"}},
      {false, true, "straße", {"upper.txt"}},
  };
  for (const Case& c : cases) {
    IndexOptions options;
    options.caseSensitive = c.caseSensitive;
    options.accentSensitive = c.accentSensitive;
    ASSERT_EQ(IndexDocs(options), 0);
    EXPECT_EQ(Find(c.request), c.expected)
        << c.request << " case " << c.caseSensitive << " accent " << c.accentSensitive;
  }
}

TEST_F(EngineTest, RequestLanguage) {
  Doc("a.txt", "the quick brown fox jumps; pthread_create(thread);");
  Doc("b.txt", "a brown dog sleeps, quick as a mutex");
  Doc("c.txt", "pthread mutex_lock and create");
  ASSERT_EQ(IndexDocs(), 0);
  struct Case {
    const char* request;
    Names expected;
  } cases[] = {
      {"brown", {"a.txt", "b.txt"}},
      {"BROWN quick", {"a.txt", "b.txt"}},
      {"brown AND fox", {"a.txt"}},
      {"fox OR dog", {"a.txt", "b.txt"}},
      {"brown NOT fox", {"b.txt"}},
      {"NOT brown", {"c.txt"}},
      {"\"quick brown\"", {"a.txt"}},
      {"\"brown quick\"", {}},
      {"(fox OR dog) AND sleeps", {"b.txt"}},
      {"fox or dog and sleeps", {"a.txt", "b.txt"}},
      {"pthread", {"a.txt", "c.txt"}},
      {"create", {"a.txt", "c.txt"}},
      {"pthread_create", {"a.txt"}},
      {"qui*", {"a.txt", "b.txt"}},
      {"*own", {"a.txt", "b.txt"}},
      {"*ute*", {"b.txt", "c.txt"}},
      {"m?tex", {"b.txt", "c.txt"}},
      {"j*s", {"a.txt"}},
      {"*utex_lo*", {"c.txt"}},
      {"*\"brown fox\"*", {"a.txt"}},
      {"zebra*", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Find(c.request), c.expected) << c.request;
    EXPECT_EQ(LastError(), 0) << c.request;
  }
}

TEST_F(EngineTest, BadRequestsGiveError7AndFindNothing) {
  Doc("a.txt", "word");
  ASSERT_EQ(IndexDocs(), 0);
  for (const char* request : {"", "   ", "\"open", "(word", "word)", "AND word",
                              "word OR", "NOT", "()", "word AND AND word"}) {
    SearchResult r = Search(request, {index_});
    EXPECT_EQ(LastError(), 7) << request;
    EXPECT_TRUE(r.files.empty()) << request;
    EXPECT_EQ(r.foundCount, 0);
  }
  Search("word", {index_}, "xfilter(name \"*.txt\"");  // not closed
  EXPECT_EQ(LastError(), 7);
}

TEST_F(EngineTest, RankingTotalsAndFileFoundMessages) {
  Doc("one.txt", "hit");
  Doc("three.txt", "hit hit hit");
  Doc("two.txt", "hit hit");
  ASSERT_EQ(IndexDocs(), 0);
  SearchResult r = Search("hit", {index_});
  ASSERT_EQ(r.files.size(), 3u);
  EXPECT_EQ(r.files[0], std::make_pair(docs_ + "/three.txt", 3));
  EXPECT_EQ(r.files[1], std::make_pair(docs_ + "/two.txt", 2));
  EXPECT_EQ(r.files[2], std::make_pair(docs_ + "/one.txt", 1));
  EXPECT_EQ(r.foundCount, 3);
  EXPECT_EQ(r.totalHits, 6);
  std::vector<std::string> found;
  int searching = 0;
  for (const SeenMessage& m : status_) {
    if (m.code == 2004) found.push_back(Slashed(m.text));
    if (m.code == 2003) {
      ++searching;
      EXPECT_EQ(m.text, index_);
      EXPECT_EQ(m.value, 0);
    }
  }
  EXPECT_EQ(searching, 1);
  EXPECT_EQ(found, (std::vector<std::string>{docs_ + "/three.txt", docs_ + "/two.txt",
                                             docs_ + "/one.txt"}));
  std::string results = Slashed(ReadAll(base_ + "/results.lst"));
  EXPECT_NE(results.find(docs_ + "/three.txt\t3\t100\n"), std::string::npos);
  // A stop answered to a found file ends the reports there.
  answer_ = [](const SeenMessage& m) { return m.code == 2004 ? -2 : 0; };
  Search("hit", {index_});
  int reports = 0;
  for (const SeenMessage& m : status_) reports += m.code == 2004;
  EXPECT_EQ(reports, 1);
}

// Found files are read from the file table by stepping from one to the next
// when they are a few rows apart and by a new search when they are far
// apart: every spacing gives each found file once, with its path.
TEST_F(EngineTest, FoundFilesAtEverySpacingInTheFileTableAreEachListed) {
  const std::vector<int> spacings = {1, 2, 15, 16, 17, 40, 1, 90};
  std::set<int> holders;
  for (int at = 0, k = 0; at < 300; at += spacings[k++ % spacings.size()]) holders.insert(at);
  Names expected, all;
  for (int i = 0; i < 300; ++i) {
    char name[16];
    std::snprintf(name, sizeof(name), "f%03d.txt", i);
    Doc(name, holders.count(i) ? "filler spaced" : "filler");
    if (holders.count(i)) expected.push_back(name);
    all.push_back(name);
  }
  ASSERT_EQ(IndexDocs(), 0);
  EXPECT_EQ(Find("spaced"), expected);
  EXPECT_EQ(Find("filler"), all);
  EXPECT_EQ(Find("filler NOT spaced").size(), all.size() - expected.size());
}

// A name that the plain line would misread (as a second line, or as
// other.txt) is listed escaped, so that it reads back as itself.
TEST_F(EngineTest, NamesThePlainLineCannotCarryAreListedEscaped) {
  if (!std::ofstream(docs_ + "/line\nbreak>").is_open()) {
    GTEST_SKIP() << "file names here hold neither a line break nor '>'";
  }
  std::remove((docs_ + "/line\nbreak>").c_str());
  Doc("plain.txt", "target");
  Doc("other.txt", "nothing");
  Doc("x\n" + docs_.substr(1) + "/other.txt -> 9", "target");
  Doc("other.txt -> 1", "target");
  ASSERT_EQ(IndexDocs(), 0);
  SearchResult r = Search("target", {index_});
  EXPECT_EQ(Relative(r), (Names{"*" + docs_ + "/other.txt -\\> 1",
                                "*" + docs_ + "/x\\n" + docs_.substr(1) + "/other.txt -\\> 9",
                                "plain.txt"}));
  EXPECT_EQ(r.foundCount, 3);
}

TEST_F(EngineTest, RestrictionByNameAndFolder) {
  Doc("top.txt", "target");
  Doc("top.log", "target");
  Doc("sub/low.txt", "target");
  Doc("sub/deep/lowest.txt", "target");
  Doc("other/x.txt", "target");
  ASSERT_EQ(IndexDocs(), 0);
  EXPECT_EQ(Relative(Search("target", {index_}, "xfilter(name \"*.txt\" excl \"x*\")")),
            (Names{"sub/deep/lowest.txt", "sub/low.txt", "top.txt"}));
  EXPECT_EQ(Relative(Search("target", {index_}, "xfilter()", {{docs_ + "/sub", false}})),
            (Names{"sub/low.txt"}));
  EXPECT_EQ(Relative(Search("target", {index_}, "xfilter(excl \"*.log\")",
                         {{docs_ + "/sub", true}, {docs_, false}})),
            (Names{"sub/deep/lowest.txt", "sub/low.txt", "top.txt"}));
}

TEST_F(EngineTest, SeveralIndexesMergedEachFileOnce) {
  Doc("a/one.txt", "shared word");
  Doc("b/two.txt", "shared word");
  Doc("both.txt", "shared shared");
  std::string first = root_ + "/first", second = root_ + "/second";
  fs::create_directory(first);
  fs::create_directory(second);
  Selection s1, s2;
  s1.locations = {{docs_ + "/a", true}, {docs_, false}};
  s2.locations = {{docs_ + "/b", true}, {docs_, false}};
  ASSERT_EQ(Index(first, s1), 0);
  ASSERT_EQ(Index(second, s2), 0);
  SearchResult r = Search("shared", {first, second, root_ + "/missing"});
  EXPECT_EQ(Relative(r), (Names{"a/one.txt", "b/two.txt", "both.txt"}));
  EXPECT_EQ(r.foundCount, 3);
  EXPECT_EQ(r.totalHits, 4);
  EXPECT_EQ(LastError(), 0);  // the missing index does not spoil the others
  Search("shared", {root_ + "/missing"});
  EXPECT_EQ(LastError(), 2);
}

TEST_F(EngineTest, SearchWithoutIndexAgreesWithIndexedSearch) {
  Doc("a.txt", "Alpha beta gamma alpha");
  Doc("b.html", "<p>beta &amp; delta</p><script>alpha</script>");
  Doc("sub/c.rtf", "{\\rtf1 gamma\\par delta alpha}");
  Doc("sub/d.gz", Gzip("alphabet soup"));
  Doc("e.log", "alpha");
  Doc("f.html", "<p>&#97;lpha &amp; more</p>");  // letters only an entity shows
  Doc("g.txt", "\xE2\x84\xAA" "elvin ALPHA");   // a sign that folds to k
  ASSERT_EQ(IndexDocs(), 0);
  const char* filter = "xfilter(excl \"*.log\")";
  for (const char* request : {"alpha", "beta OR delta", "alp*", "*ta", "NOT gamma",
                              "\"gamma alpha\"", "a?pha AND NOT beta", "kelvin",
                              "more alpha"}) {
    SearchResult indexed = Search(request, {index_}, filter, {{docs_, true}});
    SearchResult direct = Search(request, {}, filter, {{docs_, true}});
    EXPECT_EQ(direct.files, indexed.files) << request;
    EXPECT_EQ(direct.totalHits, indexed.totalHits) << request;
  }
  EXPECT_EQ(Relative(Search("kelvin", {}, filter, {{docs_, true}})), Names{"g.txt"});
  EXPECT_EQ(Relative(Search("alpha", {}, filter, {{docs_, true}})),
            (Names{"a.txt", "f.html", "g.txt", "sub/c.rtf"}));
}

TEST_F(EngineTest, MessagesAndTheirNumbers) {
  IndexOptions add;
  add.create = false;
  Selection s;
  s.locations = {{docs_, true}};
  EXPECT_EQ(Index(index_, s, add), 2);
  EXPECT_EQ(messages_.back().substr(0, 8), "ERR2    ");
  EXPECT_EQ(status_.front().code, 1000);

  WriteAll(index_ + "/index.ix", "this is no index at all, only some text....");
  EXPECT_EQ(Index(index_, s, add), 3);
  Search("x", {index_});
  EXPECT_EQ(LastError(), 3);

  // An unreadable file is passed over; the job ends with 4 and the rest is
  // indexed.
  Doc("fine.txt", "fine");
  std::string locked = Doc("locked.txt", "locked");
  fs::permissions(locked, fs::perms::none);
  bool root = std::ifstream(locked).is_open();
  EXPECT_EQ(IndexDocs(), root ? 0 : 4);
  EXPECT_EQ(messages_.size(), root ? 0u : 1u);  // one deciding message, last
  EXPECT_EQ(Find("fine"), Names{"fine.txt"});

  // Progress: stages in order, ending complete.
  ASSERT_EQ(IndexDocs(), root ? 0 : 4);
  std::vector<int> stages;
  for (const SeenMessage& m : status_) {
    int stage = m.progress.stage;
    if (m.code > 3000 && m.code <= 3008 &&
        (stages.empty() || stages.back() != stage)) {
      stages.push_back(stage);
      EXPECT_EQ(m.code, 3000 + stage);
    }
  }
  EXPECT_EQ(stages, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST_F(EngineTest, IndexOfAnotherSchemaVersionIsRefused) {
  Doc("a.txt", "word");
  ASSERT_EQ(IndexDocs(), 0);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2((index_ + "/index.ix").c_str(), &db, SQLITE_OPEN_READWRITE,
                            dtss::ChecksumVfsName()),
            SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, "UPDATE settings SET value=99 WHERE key='schema_version'",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  Search("word", {index_});
  EXPECT_EQ(LastError(), 8);
  IndexOptions add;
  add.create = false;
  EXPECT_EQ(IndexDocs(add), 8);
}

// The journal an index file's header names: 1 a rollback journal, 2 a
// write-ahead log (bytes 18 and 19 of the file).
int JournalOfFile(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return -1;
  unsigned char header[20] = {};
  size_t read = std::fread(header, 1, sizeof header, file);
  std::fclose(file);
  return read == sizeof header && header[18] == header[19] ? header[18] : -1;
}

std::vector<std::string> IndexFiles(const std::string& folder) {
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    files.push_back(entry.path().filename().string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// Gives the index files a write-ahead log, as an older build left them: in
// a child process on POSIX, where a process shares its file locks between
// this program's SQLite and the engine's; on Windows locks are a handle's.
bool LeaveAsAnOlderBuildDid(const std::vector<std::string>& databases) {
  auto switch_all = [&databases] {
    bool all = true;
    for (const std::string& path : databases) {
      sqlite3* db = nullptr;
      all = all &&
            sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, dtss::ChecksumVfsName()) ==
                SQLITE_OK &&
            sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr) == SQLITE_OK;
      sqlite3_close(db);
    }
    return all;
  };
#ifdef _WIN32
  return switch_all();
#else
  pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) _exit(switch_all() ? 0 : 1);
  int status = -1;
  return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
#endif
}

// Between jobs an index and its parts keep a rollback journal, so that a
// search makes no file beside them; one that an older build left with a
// write-ahead log is searched as it is and returns to a rollback journal at
// its next update.
TEST_F(EngineTest, IndexKeepsARollbackJournalBetweenJobs) {
  Doc("a.txt", "word");
  ASSERT_EQ(IndexDocs(), 0);
  std::vector<std::string> databases;
  for (const std::string& name : IndexFiles(index_)) {
    if (name.size() > 3 && name.compare(name.size() - 3, 3, ".ix") == 0) {
      databases.push_back(index_ + "/" + name);
    }
  }
  ASSERT_GE(databases.size(), 2u);
  for (const std::string& db : databases) EXPECT_EQ(JournalOfFile(db), 1) << db;
  const std::vector<std::string> files = IndexFiles(index_);
  EXPECT_EQ(Find("word"), (std::vector<std::string>{"a.txt"}));
  EXPECT_EQ(IndexFiles(index_), files);

  ASSERT_TRUE(LeaveAsAnOlderBuildDid(databases));
  for (const std::string& db : databases) ASSERT_EQ(JournalOfFile(db), 2) << db;
  EXPECT_EQ(Find("word"), (std::vector<std::string>{"a.txt"}));

  Doc("b.txt", "word");
  IndexOptions add;
  add.create = false;
  ASSERT_EQ(IndexDocs(add), 0);
  for (const std::string& db : databases) EXPECT_EQ(JournalOfFile(db), 1) << db;
  EXPECT_EQ(Find("word"), (std::vector<std::string>{"a.txt", "b.txt"}));
}

TEST_F(EngineTest, StopIsHonouredWithinOneFile) {
  Doc("a.txt", "early");
  ASSERT_EQ(IndexDocs(), 0);
  // Two large files: the engine asks the host while it reads and while it
  // stores each of them.
  for (const char* name : {"big1.txt", "big2.txt"}) {
    std::string big;
    for (int i = 0; i < 1500000; ++i) big += "bigword" + std::to_string(i % 1000) + " ";
    Doc(name, big);
  }
  int queries = 0;
  answer_ = [&](const SeenMessage& m) {
    if (m.code == 1001) ++queries;
    // The first query comes before the first file; the second while it is
    // being read or stored.
    return (m.code == 1001 && queries == 2) ? -2 : 0;
  };
  IndexOptions add;
  add.create = false;
  Index(index_, {{{docs_, true}}, {}, {}}, add);
  answer_ = nullptr;
  int finished = 0;
  for (const SeenMessage& m : status_) {
    if (m.code == 3004 && m.fileName.compare(0, 3, "big") == 0) ++finished;
  }
  EXPECT_LE(finished, 1);  // the file in hand at most, never the next one
  EXPECT_EQ(Find("early"), Names{"a.txt"});
  EXPECT_EQ(Find("bigword7").size(), static_cast<size_t>(finished));
}

// Enough distinct words for a word list of several chunks; an update adds
// words that fall into the first, a middle and the last of them.
TEST_F(EngineTest, WordListFollowsUpdatesAcrossItsChunks) {
  std::string even, odd;
  for (int i = 0; i < 40000; i += 2) {
    char word[16];
    std::snprintf(word, sizeof(word), "w%05d ", i);
    even += word;
    std::snprintf(word, sizeof(word), "w%05d ", i + 1);
    odd += word;
  }
  Doc("even.txt", even);
  ASSERT_EQ(IndexDocs(), 0);
  Doc("odd.txt", odd);
  IndexOptions add;
  add.create = false;
  ASSERT_EQ(IndexDocs(add), 0);
  for (const char* pattern : {"w0000?", "w2000?", "w3999?", "*999?"}) {
    EXPECT_EQ(Find(pattern), (Names{"even.txt", "odd.txt"})) << pattern;
  }
  EXPECT_EQ(Find("w1234?").size(), 2u);
}

// A word list of many blocks, grown by an update in its first, middle and
// last blocks: a wildcard of every shape finds in the index exactly the
// files and hits that reading the files themselves finds.
TEST_F(EngineTest, WildcardsOfEveryShapeFindWhatTheFilesHold) {
  SetWriterParts(api_, 2);
  const char* const heads[] = {"sock", "mu", "lock", "ab", "z", "m\xC3\xBC"};
  const char* const tails[] = {"et", "tex", "lock", "", "x", "tex_lock"};
  auto word = [&](int i) {
    return heads[i % 6] + std::to_string(i * 37 % 1000) + tails[i / 6 % 6];
  };
  for (int f = 0; f < 30; ++f) {
    std::string text;
    for (int i = f; i < 6000; i += 30 - f % 7) text += word(i) + " " + word(i / 2) + " ";
    Doc("f" + std::to_string(f) + ".txt", text);
  }
  ASSERT_EQ(IndexDocs(), 0);
  Doc("added.txt", "aaa0lock " + word(3001) + "x sock500tex zzz9et m\xC3\xBCtex");
  IndexOptions add;
  add.create = false;
  ASSERT_EQ(IndexDocs(add), 0);
  const char* const patterns[] = {
      "sock*", "sock5*", "*lock", "*utex*", "*ex", "mu?ex*", "?ock*", "*1?3*", "*7",
      "s*t",   "*et*x",  "a*",    "z*9et", "*9*",     "m?2*",   "*\xC3\xBCt*", "m??1*",
      "*",     "aaa?lock", "zzz*", "q*",  "*qq*",    "sock500tex?", "*5*tex*", "*tex",
      "*ock9", "*ex?lock", "*ock", "*7tex"};
  auto compare = [&](const std::string& step) {
    for (const char* pattern : patterns) {
      SearchResult indexed = Search(pattern, {index_});
      SearchResult read = Search(pattern, {}, std::string(), {{docs_, true}});
      EXPECT_EQ(indexed.files, read.files) << step << ": " << pattern;
      EXPECT_EQ(indexed.foundCount, read.foundCount) << step << ": " << pattern;
      EXPECT_EQ(indexed.totalHits, read.totalHits) << step << ": " << pattern;
    }
  };
  compare("new words");
  EXPECT_EQ(Find("aaa?lock"), Names{"added.txt"});
  // Words listed already, in many blocks, beside one new word in the middle.
  std::string known;
  for (int i = 0; i < 6000; i += 97) known += word(i) + " ";
  Doc("known.txt", known + "mu5tex_lockq");
  ASSERT_EQ(IndexDocs(add), 0);
  compare("listed words");
  EXPECT_EQ(Find("*5tex_lockq"), Names{"known.txt"});
  // A file of each part and one of the update's go, two change: their old
  // words find them no more, their new ones do.
  fs::remove(docs_ + "/f3.txt");
  fs::remove(docs_ + "/f4.txt");
  fs::remove(docs_ + "/added.txt");
  Doc("f5.txt", "sock1et mu2tex mu2tex");
  Doc("known.txt", "lock9 zzz9et");
  ASSERT_EQ(IndexDocs(add), 0);
  compare("removed and changed files");
  EXPECT_EQ(Find("aaa?lock"), Names{});
  EXPECT_EQ(Find("*5tex_lockq"), Names{});
  EXPECT_EQ(Find("mu2tex"), (Names{"f5.txt"}));
}

// A search keeps its index open for the next one; a rebuild in the same
// process still puts the new index in place of the kept one (on Windows a
// file held open cannot be renamed over), and the next search opens it.
TEST_F(EngineTest, RebuildAfterASearchReplacesTheKeptIndex) {
  SetWriterParts(api_, 2);
  Doc("a.txt", "oldword");
  ASSERT_EQ(IndexDocs(), 0);
  ASSERT_EQ(Find("oldword"), Names{"a.txt"});
  auto files = [this] {
    Names names;
    for (const fs::directory_entry& e : fs::directory_iterator(index_)) {
      names.push_back(e.path().filename().string());
    }
    return names.size();
  };
  const size_t built = files();
  Doc("a.txt", "newword");
  EXPECT_EQ(IndexDocs(), 0);
  EXPECT_EQ(Find("newword"), Names{"a.txt"});
  EXPECT_EQ(Find("oldword"), Names{});
  EXPECT_EQ(files(), built);  // the old build's parts are gone
}

TEST_F(EngineTest, DeleteIndexRemovesItsFiles) {
  Doc("a.txt", "word");
  SetWriterParts(api_, 2);
  ASSERT_EQ(IndexDocs(), 0);
  ASSERT_EQ(Find("word"), Names{"a.txt"});
  WriteAll(index_ + "/ixnew-1-1.tmp", "scratch");
  WriteAll(index_ + "/index-passed-over.txt", "unreadable\t/x\n");
  WriteAll(index_ + "/~idxlib-7-2-s1.tmp", "scratch");
  WriteAll(index_ + "/~idxlib-7-2.tmp-wal", "scratch");
  // Files of the user that only look like scratch stay.
  for (const char* name : {"ixnew-notes.tmp", "~idxlib-x.txt", "my.tmp"}) {
    WriteAll(index_ + "/" + name, "mine");
  }
  WriteAll(index_ + "/LOCK.FIL", "");
  int16_t result = -1;
  api_.deleteIndex(index_.c_str(), &result);
  EXPECT_EQ(result, 0);
  EXPECT_FALSE(fs::exists(index_ + "/index.ix"));
  for (const char* name : {"ixnew-1-1.tmp", "~idxlib-7-2-s1.tmp", "~idxlib-7-2.tmp-wal"}) {
    EXPECT_FALSE(fs::exists(index_ + "/" + name)) << name;
  }
  std::vector<std::string> names;
  for (const fs::directory_entry& e : fs::directory_iterator(index_)) {
    names.push_back(e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"LOCK.FIL", "ixnew-notes.tmp", "my.tmp",
                                             "~idxlib-x.txt"}));
  api_.deleteIndex(index_.c_str(), &result);  // nothing there: no error
  EXPECT_EQ(result, 0);
  Search("word", {index_});  // an index searched before is not kept open
  EXPECT_EQ(LastError(), 2);
}

}  // namespace
}  // namespace dtss_test
