// Text search end to end through the test engine: the search record, the
// restriction, the index folder list, the result and the listing file read
// back into the host's list.
#include <cstring>
#include <string>
#include <vector>

#include "baseutil/clist.h"
#include "baseutil/cstring.h"
#include "core/engine_context.h"
#include "core/test_engine_fixture.h"
#include "idxlib/cindex.h"
#include "idxlib/idxlib_c.h"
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
  std::string folders = base_ + "/BETA" + '\0' + base_ + "/ALPHA" + '\0' + '\0';
  EXPECT_EQ(std::string(log_->indexFolderList.data, log_->indexFolderList.size), folders);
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
  EXPECT_EQ(std::string(job.selection.locationListFile), std::string(index_->context->locationListPath));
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
  EXPECT_EQ(found, 3);
  EXPECT_EQ(second, 17);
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
  WriteFileBytes(listing, a + " -> 3\n" + arrow + "\n" + root_ + "\n\n\r\n" + long_name + "\r\n" +
                         long_name + "\r\r\n" + a + "\n" + partial);
  CSTRINGLIST list;
  idxlib::ReadListingFile(listing.c_str(), &list);
  EXPECT_EQ(Items(list), (std::vector<std::string>{a, root_ + "/x", long_name, a}));

  CSTRINGLIST untouched;
  idxlib::ReadListingFile((root_ + "/missing.lst").c_str(), &untouched);
  idxlib::ReadListingFile(nullptr, &untouched);
  idxlib::ReadListingFile(listing.c_str(), nullptr);
  EXPECT_EQ(untouched.GetCount(), 0u);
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
