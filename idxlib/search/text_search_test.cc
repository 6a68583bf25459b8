// Text search end to end through the test engine: the search record, the
// restriction, the index folder list, the result and the listing file read
// back into the host's list.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "baseutil/clist.h"
#include "baseutil/cstring.h"
#include "core/engine_context.h"
#include "core/test_engine_fixture.h"
#include "idxlib/cindex.h"
#include "idxlib/idxlib_c.h"
#include "search/found_file_checks.h"
#include "search/listing_file.h"
#include "search/string_list.h"

namespace idxlib_test {
namespace {

std::vector<std::string> Items(const CLIST& list) {
  std::vector<std::string> items;
  for (unsigned int i = 0; i < list.GetCount(); ++i) {
    items.emplace_back(static_cast<const char*>(*static_cast<const CSTRING*>(list.GetItem(i))));
  }
  return items;
}

using idxlib_testing::JoinPath;

// Success when `list` (paths, each ended by '\0', and a '\0' after the
// last) names `folders` in that order, short names read as long ones.
::testing::AssertionResult SameFolderList(const test_engine::Bytes& list,
                                          const std::vector<std::string>& folders) {
  const std::string bytes(list.data, list.size > 0 ? static_cast<size_t>(list.size) : 0);
  std::vector<std::string> paths;
  size_t start = 0;
  for (size_t end; (end = bytes.find('\0', start)) != std::string::npos && end > start;
       start = end + 1) {
    paths.push_back(bytes.substr(start, end - start));
  }
  if (start + 1 != bytes.size() || paths.size() != folders.size()) {
    return ::testing::AssertionFailure() << "the list holds " << paths.size() << " paths and "
                                         << bytes.size() - start << " bytes after them";
  }
  for (size_t i = 0; i < folders.size(); ++i) {
    ::testing::AssertionResult same = idxlib_testing::SamePath(paths[i], folders[i]);
    if (!same) return same;
  }
  return ::testing::AssertionSuccess();
}

struct Found {
  std::vector<std::string> paths;
  int answer = 1;
};

int OnFound(_CINDEX_SFILEFOUND_CBDATA* data, void* user) {
  auto* found = static_cast<Found*>(user);
  found->paths.push_back(data->filePath);
  return found->answer;
}

class SearchTest : public StartedHandleTest {
 protected:
  void SetUp() override {
    StartedHandleTest::SetUp();
    if (HasFatalFailure()) return;
    Register("ALPHA");
    Register("BETA");
  }
  CINDEXERR Search(const char* request, long mode, const char* names, const char* types = nullptr,
                   const char* locations = nullptr) {
    return index_->TextSearch(request, mode, names, types, locations, nullptr, nullptr, nullptr);
  }
};

TEST_F(SearchTest, MatchModesWrapTheWholeRequest) {
  struct Case {
    long mode;
    const char* searched;
  };
  const Case cases[] = {{0, "two words"}, {1, "two words*"}, {2, "*two words"},
                        {3, "*two words*"}, {5, "two words"}, {-1, "two words"}};
  for (const Case& c : cases) {
    ASSERT_EQ(Search("two words", c.mode, "ALPHA"), CINDEXERR_OK);
    EXPECT_STREQ(log_->searchJob.request, c.searched) << c.mode;
  }
  std::string long_request(300, 'r');
  EXPECT_EQ(Search(long_request.c_str(), 3, "ALPHA"), CINDEXERR_FAILED);  // never cut
}

TEST_F(SearchTest, RecordWithoutRestriction) {
  ASSERT_EQ(Search("word", 0, "BETA;ALPHA;NOSUCH"), CINDEXERR_OK);
  const idxengine::SearchJobRecord& job = log_->searchJob;
  EXPECT_EQ(job.size, idxengine::kSearchJobRecordSize);
  EXPECT_EQ(job.writeListing, 1);
  EXPECT_EQ(job.restrictResults, 0);
  EXPECT_EQ(job.useIndexList, 1);
  EXPECT_STREQ(job.filterExpression, "");
  EXPECT_STREQ(job.selection.locationListFile, "");
  EXPECT_EQ(std::string(job.resultsFile), std::string(index_->context->resultsListPath));
  EXPECT_EQ(std::string(job.listingFile), std::string(index_->context->listingListPath));
  EXPECT_TRUE(SameFolderList(log_->indexFolderList, {JoinPath(base_, "BETA"), JoinPath(base_, "ALPHA")}));
  // The locks are gone afterwards.
  EXPECT_FALSE(fs::exists(base_ + "/ALPHA/LOCK.FIL"));
  EXPECT_FALSE(fs::exists(base_ + "/BETA/LOCK.FIL"));
}

TEST_F(SearchTest, UnknownAndHostileNamesGiveAnEmptyFolderList) {
  fs::create_directories(root_ + "/outside");
  ASSERT_EQ(Search("word", 0, "NOSUCH;../outside;.."), CINDEXERR_OK);
  EXPECT_EQ(log_->searchJob.useIndexList, 1);
  EXPECT_EQ(std::string(log_->indexFolderList.data, log_->indexFolderList.size),
            std::string(1, '\0'));
  EXPECT_FALSE(fs::exists(root_ + "/outside/LOCK.FIL"));
}

// A request or type restriction that does not fit its field would search
// for something else; the search is refused before the engine runs.
TEST_F(SearchTest, RequestsAndRestrictionsThatDoNotFitAreRefused) {
  std::string longest(255, 'w');
  EXPECT_EQ(Search(longest.c_str(), 0, "ALPHA"), CINDEXERR_OK);
  int searches = log_->searchJobCalls;
  EXPECT_EQ(Search(longest.c_str(), 1, "ALPHA"), CINDEXERR_FAILED);  // "*" makes 256
  EXPECT_EQ(Search((longest + "w").c_str(), 0, "ALPHA"), CINDEXERR_FAILED);
  std::string types;
  for (int i = 0; i < 40; ++i) types += "*.extension" + std::to_string(i) + ";";
  EXPECT_EQ(Search("word", 0, nullptr, types.c_str(), "/docs|1"), CINDEXERR_FAILED);
  EXPECT_EQ(log_->searchJobCalls, searches);
}

TEST_F(SearchTest, RestrictionNeedsBothSets) {
  ASSERT_EQ(Search("word", 0, nullptr, "*.txt;*.tmp|2", "/docs|1"), CINDEXERR_OK);
  const idxengine::SearchJobRecord& job = log_->searchJob;
  EXPECT_EQ(job.restrictResults, 1);
  EXPECT_EQ(job.useIndexList, 0);
  EXPECT_STREQ(job.filterExpression, "xfilter(name \"*.txt\" excl \"*.tmp\")");
  EXPECT_TRUE(idxlib_testing::SamePath(job.selection.locationListFile,
                                       std::string(index_->context->locationListPath)));
  EXPECT_EQ(std::string(log_->locationList.data, log_->locationList.size), "/docs\"+\"\n\r");
  EXPECT_EQ(log_->indexFolderList.size, -1);

  EXPECT_EQ(Search("word", 0, nullptr, "*.txt", nullptr), CINDEXERR_FAILED);
  EXPECT_EQ(Search("word", 0, nullptr, nullptr, "/docs"), CINDEXERR_FAILED);
  EXPECT_EQ(Search(nullptr, 0, "ALPHA"), CINDEXERR_FAILED);
  EXPECT_EQ(log_->searchJobCalls, 1);
  index_->UninitEngine();
  EXPECT_EQ(Search("word", 0, "ALPHA"), CINDEXERR_FAILED);
  EXPECT_EQ(log_->searchJobCalls, 1);
}

TEST_F(SearchTest, ResultsTotalsAndListing) {
  std::string a = root_ + "/a.txt";
  std::string b = root_ + "/b c.txt";
  WriteFileBytes(a, "x");
  WriteFileBytes(b, "x");
  Script("totals 3 17\n"
         "listing " + a + " -> 5 hits\n" +
         "listing " + root_ + "/deleted.txt\n" +
         "listing \n" +
         "listing " + b + "\r\n");
  CLIST results(sizeof(int), 0, CLISTTYPE_DEFAULT);
  *static_cast<int*>(results.New()) = 1;
  long found = 0;
  long second = 0;
  ASSERT_EQ(index_->TextSearch("word", 0, "ALPHA", nullptr, nullptr, &results, &found, &second),
            CINDEXERR_OK);
  EXPECT_EQ(Items(results), (std::vector<std::string>{a, b}));
  // deleted.txt is gone since the index's last update: left out, counted.
  EXPECT_EQ(found, 2);
  EXPECT_EQ(second, 17);
  EXPECT_EQ(index_->GetStaleFileCount(), 1);
}

// Whichever way the host takes the results (the list, the file-found
// reports, both, or the totals alone), it gets the files that exist, totals
// that count them and their hits, and the stale file counted once.
TEST_F(SearchTest, StaleFilesAreLeftOutAndCountedOnce) {
  std::string a = root_ + "/a.txt";
  std::string gone = root_ + "/gone.txt";
  std::string b = root_ + "/b.txt";
  WriteFileBytes(a, "x");
  WriteFileBytes(b, "x");
  Script("totals 3 17\n"
         "listing " + a + " -> 5\nlisting " + gone + " -> 4\nlisting " + b + " -> 8\n" +
         "found 5 " + a + "\nfound 4 " + gone + "\nfound 8 " + b + "\n");
  struct Case {
    bool reports;
    bool list;
    bool totals;
    long stale;
  };
  const Case cases[] = {
      {false, true, true, 1}, {true, false, true, 1}, {true, true, true, 1},
      {false, false, true, 1}, {false, true, false, 1}, {false, false, false, 0},
  };
  const std::vector<std::string> existing = {a, b};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.reports << c.list << c.totals);
    WriteFileBytes(static_cast<const char*>(index_->context->listingListPath), "");  // appended to
    Found seen;
    ASSERT_EQ(index_->SetCallbacks(nullptr, nullptr, nullptr, nullptr, c.reports ? OnFound : nullptr,
                                   &seen, nullptr, nullptr),
              1);
    CSTRINGLIST results;
    long found = -1;
    long second = -1;
    ASSERT_EQ(index_->TextSearch("w", 0, "ALPHA", nullptr, nullptr, c.list ? &results : nullptr,
                                 c.totals ? &found : nullptr, c.totals ? &second : nullptr),
              CINDEXERR_OK);
    if (c.reports) {
      EXPECT_EQ(seen.paths, existing);
    }
    if (c.list) {
      EXPECT_EQ(Items(results), existing);
    }
    if (c.totals) {
      EXPECT_EQ(found, 2);
      EXPECT_EQ(second, 13);
    }
    EXPECT_EQ(index_->GetStaleFileCount(), c.stale);
  }
  EXPECT_EQ(CINDEX(0).GetStaleFileCount(), 0);
}

int RemoveOnFound(_CINDEX_SFILEFOUND_CBDATA* data, void* user) {
  static_cast<Found*>(user)->paths.push_back(data->filePath);
  std::remove(data->filePath);
  return 1;
}

// A file is looked up once: the list holds what the reports handed over,
// even when the file went away between the two.
TEST_F(SearchTest, ReportsAndListAgree) {
  std::string file = root_ + "/brief.txt";
  WriteFileBytes(file, "x");
  Script("totals 1 2\nlisting " + file + " -> 2\nfound 2 " + file + "\n");
  Found seen;
  ASSERT_EQ(index_->SetCallbacks(nullptr, nullptr, nullptr, nullptr, RemoveOnFound, &seen, nullptr,
                                 nullptr),
            1);
  CSTRINGLIST results;
  long found = 0;
  ASSERT_EQ(index_->TextSearch("w", 0, "ALPHA", nullptr, nullptr, &results, &found, nullptr),
            CINDEXERR_OK);
  EXPECT_EQ(seen.paths, std::vector<std::string>{file});
  EXPECT_EQ(Items(results), std::vector<std::string>{file});
  EXPECT_EQ(found, 1);
}

TEST_F(SearchTest, OutputsOnlyOnSuccess) {
  struct Case {
    const char* script;
    int answer;
    CINDEXERR result;
    bool delivered;
  };
  const Case cases[] = {
      {"totals 4 9\nerror ERR4 passed over\n", 1, CINDEXERR_ENGINE_4, true},
      {"totals 4 9\nerror ERR7 bad request\n", 1, CINDEXERR_ENGINE_7, false},
      {"totals 4 9\nfound 1 FOUND\n", 0, CINDEXERR_CANCELLED, false},
      {"totals 4 9\nfound 1 FOUND\n", 1, CINDEXERR_OK, true},
  };
  std::string file = root_ + "/hit.txt";
  WriteFileBytes(file, "x");
  Found seen;
  ASSERT_EQ(index_->SetCallbacks(nullptr, nullptr, nullptr, nullptr, OnFound, &seen, nullptr,
                                 nullptr),
            1);
  for (const Case& c : cases) {
    std::string script = c.script;
    size_t at = script.find("FOUND");
    if (at != std::string::npos) script.replace(at, 5, file);
    Script(script);
    seen.answer = c.answer;
    long found = -1;
    long second = -1;
    CSTRINGLIST results;
    *static_cast<CSTRING*>(results.New()) = "previous";
    EXPECT_EQ(index_->TextSearch("w", 0, "ALPHA", nullptr, nullptr, &results, &found, &second),
              c.result)
        << c.script;
    EXPECT_EQ(found, c.delivered ? 4 : -1) << c.script;
    EXPECT_EQ(second, c.delivered ? 9 : -1) << c.script;
    EXPECT_EQ(results.GetCount(), c.delivered ? 0u : 1u) << c.script;
  }
  EXPECT_EQ(seen.paths, (std::vector<std::string>{file, file}));
}

TEST_F(SearchTest, PlainSearchReportsFilesThroughTheCallback) {
  std::string file = root_ + "/hit.txt";
  WriteFileBytes(file, "x");
  Found seen;
  ASSERT_EQ(INDEX_SetCallbacks(index_, nullptr, nullptr, nullptr, nullptr, OnFound, &seen, nullptr,
                               nullptr),
            1);
  Script("found 2 " + file + "\n");
  EXPECT_EQ(INDEX_TextSearch(index_, "w", 1, "ALPHA"), CINDEXERR_OK);
  EXPECT_STREQ(log_->searchJob.request, "w*");
  EXPECT_EQ(seen.paths, std::vector<std::string>{file});
}

struct FoundTimes {
  CINDEX* index = nullptr;
  std::vector<int64_t> times;  // by the method and by the flat call, in turn
};

int OnFoundTime(_CINDEX_SFILEFOUND_CBDATA*, void* user) {
  auto* found = static_cast<FoundTimes*>(user);
  found->times.push_back(found->index->GetFoundFileWriteTime());
  found->times.push_back(INDEX_GetFoundFileWriteTime(found->index));
  return 1;
}

// 100 ns steps since 1601 of a POSIX time.
int64_t FileTimeTicks(time_t seconds, long nanoseconds) {
  return (static_cast<int64_t>(seconds) + INT64_C(11644473600)) * 10000000 + nanoseconds / 100;
}

// During each file-found report the host can have the file's time from the
// search's own look-up, also when the answer was kept for the listing;
// outside a report, and for no handle, there is none.
TEST_F(SearchTest, FileFoundReportsGiveTheFilesTime) {
  std::string a = root_ + "/a.txt";
  std::string b = root_ + "/b.txt";
  WriteFileBytes(a, "x");
  WriteFileBytes(b, "x");
  ASSERT_TRUE(idxlib_testing::SetFileTimes(a, 981173106, 700000000));
  ASSERT_TRUE(idxlib_testing::SetFileTimes(b, 1700000000, 0));
  const int64_t a_ticks = FileTimeTicks(981173106, 700000000);
  const int64_t b_ticks = FileTimeTicks(1700000000, 0);
  Script("totals 2 9\nlisting " + a + " -> 5\nlisting " + b + " -> 4\n" + "found 5 " + a +
         "\nfound 4 " + b + "\n");
  for (bool with_list : {false, true}) {
    SCOPED_TRACE(with_list);
    FoundTimes seen;
    seen.index = index_;
    ASSERT_EQ(index_->SetCallbacks(nullptr, nullptr, nullptr, nullptr, OnFoundTime, &seen,
                                   nullptr, nullptr),
              1);
    CSTRINGLIST results;
    ASSERT_EQ(index_->TextSearch("w", 0, "ALPHA", nullptr, nullptr, with_list ? &results : nullptr,
                                 nullptr, nullptr),
              CINDEXERR_OK);
    EXPECT_EQ(seen.times, (std::vector<int64_t>{a_ticks, a_ticks, b_ticks, b_ticks}));
  }
  EXPECT_EQ(index_->GetFoundFileWriteTime(), 0);
  EXPECT_EQ(INDEX_GetFoundFileWriteTime(index_), 0);
  EXPECT_EQ(INDEX_GetFoundFileWriteTime(nullptr), 0);
}

// What happens to index ALPHA once the engine has begun to search: its
// folder moved aside by a delete, with its entry gone or made anew by a
// create of the same name, or nothing. The later jobs run a plain script.
struct FolderChange {
  CIDXDEF definition;  // ALPHA's, for the create of the same name
  std::string folder;
  std::string plain_script;
  bool moved;
  bool entry_made_anew;
  bool done = false;
};

int ChangeFolderOnce(_CINDEX_SPROGRESS_CBDATA*, void* user) {
  auto* change = static_cast<FolderChange*>(user);
  if (change->done) return 1;
  change->done = true;
  WriteFileBytes(change->plain_script, "");
  if (!change->moved) return 1;
  // The entry goes first, then the folder, as a delete takes them.
  CIDXDEF definition;
  definition.ShortIndexName = "ALPHA";
  definition.Reg_DeleteDefinition();
  std::filesystem::rename(change->folder, change->folder + ".aside");
  if (change->entry_made_anew) {
    std::filesystem::create_directory(change->folder);
    change->definition.Reg_WriteDefinition();
  }
  return 1;
}

// The first job either fails or finds a file; the indexes searched again
// are the ones still in their folders. A job that read a folder moved away
// (or the new folder a create made in its place) gives the host none of its
// files, with the reports or with the listing alone.
TEST_F(SearchTest, IndexMovedAwayDuringTheSearchIsLeftOutNotFailed) {
  struct Case {
    bool moved;
    bool entry_made_anew;
    bool engine_fails;
    CINDEXERR result;
    int jobs;
  };
  const Case cases[] = {
      {true, true, true, CINDEXERR_INDEX_BUSY, 2},  // a create of the name is at work
      {true, false, true, CINDEXERR_OK, 2},         // deleted: left out quietly
      {false, false, true, CINDEXERR_ENGINE_5, 1},  // a failure of the index itself
      {true, true, false, CINDEXERR_INDEX_BUSY, 2},  // it may have read the create's files
      {true, false, false, CINDEXERR_OK, 2},
      {false, false, false, CINDEXERR_OK, 1},
  };
  const std::string file = JoinPath(base_, "found.txt");
  WriteFileBytes(file, "x");
  for (const Case& c : cases) {
    for (bool reports : {true, false}) {
      SCOPED_TRACE(::testing::Message() << c.moved << c.entry_made_anew << c.engine_fails
                                        << reports);
      Register("ALPHA");
      std::filesystem::remove_all(base_ + "/ALPHA.aside");
      FolderChange change{Definition("ALPHA"), base_ + "/ALPHA", script_, c.moved,
                          c.entry_made_anew};
      Found found;
      ASSERT_EQ(index_->SetCallbacks(nullptr, nullptr, ChangeFolderOnce, &change,
                                     reports ? OnFound : nullptr, &found, nullptr, nullptr),
                1);
      Script("searching 0 " + change.folder + "\n" +
             (c.engine_fails ? "error ERR5    cannot open the parts\n" : "found 3 " + file + "\n"));
      const int jobs_before = log_->searchJobCalls;
      EXPECT_EQ(Search("w", 0, "ALPHA;BETA"), c.result);
      EXPECT_EQ(log_->searchJobCalls - jobs_before, c.jobs);
      if (c.jobs == 2) {
        EXPECT_TRUE(SameFolderList(log_->indexFolderList, {JoinPath(base_, "BETA")}));
      }
      const bool answered = reports && c.jobs == 1 && !c.engine_fails;
      EXPECT_EQ(found.paths, answered ? std::vector<std::string>{file} : std::vector<std::string>{});
    }
  }
}

struct DeleteMidSearch {
  CINDEX* other;
  CINDEXERR result = CINDEXERR_FAILED;
  bool done = false;
};

int DeleteFromSearch(_CINDEX_SPROGRESS_CBDATA*, void* user) {
  auto* mid = static_cast<DeleteMidSearch*>(user);
  if (!mid->done) mid->result = mid->other->DeleteIndexFile("ALPHA");
  mid->done = true;
  return 1;
}

// A delete does not wait for a search: it sets the folder aside while the
// search still holds its lock there, and cannot empty it then. The search,
// letting go of that lock, leaves no such folder behind.
TEST_F(SearchTest, IndexDeletedDuringTheSearchLeavesNoFolderBehind) {
  if (!idxlib_testing::kOpenFilesMayBeRenamed) {
    GTEST_SKIP() << "a folder holding the search's open lock cannot be set aside here";
  }
  CINDEX other;
  DeleteMidSearch mid{&other};
  ASSERT_EQ(index_->SetCallbacks(nullptr, nullptr, DeleteFromSearch, &mid, nullptr, nullptr,
                                 nullptr, nullptr),
            1);
  Script("searching 0 " + base_ + "/ALPHA\n");
  Search("w", 0, "ALPHA;BETA");
  ASSERT_TRUE(mid.done);
  EXPECT_EQ(mid.result, CINDEXERR_OK);
  for (const auto& entry : std::filesystem::directory_iterator(base_)) {
    EXPECT_EQ(entry.path().filename().string().rfind("~idxlib-", 0), std::string::npos)
        << entry.path();
  }
}

class ListingFileTest : public EngineTest {};

TEST_F(ListingFileTest, LinesAreCutCheckedAndTheLastOneNeedsItsLineEnd) {
  std::string a = root_ + "/a.txt";
  std::string arrow = root_ + "/x ->y.txt";
  std::string partial = root_ + "/partial.txt";
  std::string long_name = root_ + "/" + std::string(250, 'n');
  for (const std::string& path : {a, arrow, partial, long_name, root_ + "/x"}) {
    WriteFileBytes(path, "x");
  }
  std::string listing = root_ + "/listing.lst";
  // A line ending in two carriage returns names a file whose name ends in
  // one, where names may hold one.
  const std::string carriage_return_line =
      idxlib_testing::kNamesMayHoldAnyCharacter ? long_name + "\r\r\n" : "";
  WriteFileBytes(listing, a + " -> 3\n" + arrow + "\n" + root_ + "\n\n\r\n" + long_name + "\r\n" +
                              carriage_return_line + a + "\n" + partial);
  CSTRINGLIST list;
  EXPECT_TRUE(idxlib::ReadListingFile(listing.c_str(), &list));
  EXPECT_EQ(Items(list), (std::vector<std::string>{a, root_ + "/x", long_name, a}));

  CSTRINGLIST untouched;
  // A listing that cannot be read is a failure, not a listing of nothing.
  EXPECT_FALSE(idxlib::ReadListingFile((root_ + "/missing.lst").c_str(), &untouched));
  EXPECT_FALSE(idxlib::ReadListingFile(root_.c_str(), &untouched));
  EXPECT_FALSE(idxlib::ReadListingFile(nullptr, &untouched));
  EXPECT_FALSE(idxlib::ReadListingFile(listing.c_str(), nullptr));
  EXPECT_EQ(untouched.GetCount(), 0u);

}

// Escaped paths decode to the names that the plain line cannot carry; an
// escape that the engine never writes spoils its line alone.
TEST_F(ListingFileTest, EscapedLinesDecodeToTheirNames) {
  if (!idxlib_testing::kNamesMayHoldAnyCharacter) {
    GTEST_SKIP() << "no file name here holds a line break, '>' or '*'";
  }
  std::string a = root_ + "/a.txt";
  std::string listing = root_ + "/listing.lst";
  WriteFileBytes(a, "x");
  std::string line_end = root_ + "/line\nend \\ -> x";
  std::string starred = root_ + "/*star";
  for (const std::string& path : {line_end, starred}) WriteFileBytes(path, "x");
  WriteFileBytes(listing, "*" + root_ + "/line\\nend \\\\ -\\> x -> 4\n" +
                              "*" + root_ + "/*star -> 1\n" +
                              "*" + root_ + "/bad\\q -> 1\n" +
                              "*" + root_ + "/cut\\ -> 1\n" + "**" + root_ + " -> 1\n" +
                              a + " -> 2\n");
  CSTRINGLIST decoded;
  idxlib::ReadListingFile(listing.c_str(), &decoded);
  EXPECT_EQ(Items(decoded), (std::vector<std::string>{line_end, starred, a}));
}

// A listing far longer than one read holds lines that a read cuts in two,
// some of them escaped: each is read whole, its path and its hits, as the
// stale count of files that are not there shows. (Names stay short enough
// for any system and end escaped in a backslash, which is no name's end on
// Windows either.)
TEST_F(ListingFileTest, LinesOfALongListingAreReadWhole) {
  std::string text;
  std::map<std::string, int64_t> first_hits;  // a path asked again counts once
  for (int i = 0; i < 3000; ++i) {
    std::string name = root_ + "/" + std::string(static_cast<size_t>(1 + i % 150), 'a' + i % 26);
    if (i % 7 == 0) {
      std::string escaped;  // a backslash of the folder's own path too
      for (char c : name) escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
      text += "*" + escaped + "\\\\ -> " + std::to_string(i) + "\n";
      first_hits.emplace(name + "\\", i);
    } else {
      text += name + " -> " + std::to_string(i) + "\n";
      first_hits.emplace(name, i);
    }
  }
  std::string listing = root_ + "/listing.lst";
  WriteFileBytes(listing, text);
  idxlib::FoundFileChecks checks(false);
  EXPECT_TRUE(idxlib::ReadListingFile(listing.c_str(), nullptr, &checks));
  int64_t hits = 0;
  for (const auto& path : first_hits) hits += path.second;
  EXPECT_EQ(checks.stale_files(), static_cast<long>(first_hits.size()));
  EXPECT_EQ(checks.stale_hits(), hits);
  EXPECT_FALSE(idxlib::ReadListingFile((root_ + "/missing.lst").c_str(), nullptr, &checks));
}

TEST(StringListTest, ObeysTheObjectProtocol) {
  CSTRINGLIST list;
  *static_cast<CSTRING*>(list.New()) = "one";
  *static_cast<CSTRING*>(list.New()) = "two";
  // A list of such lists copies each one whole.
  CLIST lists(&list, 0, CLISTTYPE_DEFAULT);
  auto* copy = static_cast<CSTRINGLIST*>(lists.New());
  ASSERT_NE(copy, nullptr);
  copy->vCopy(list);
  EXPECT_EQ(Items(*copy), (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(list.vGetSize(), sizeof(CSTRINGLIST));
  CLIST copies(lists);
  ASSERT_EQ(copies.GetCount(), 1u);
  EXPECT_EQ(Items(*static_cast<CSTRINGLIST*>(copies.GetItem(0))).size(), 2u);
}

}  // namespace
}  // namespace idxlib_test
