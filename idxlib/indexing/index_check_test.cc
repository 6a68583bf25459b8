// CINDEX::CheckIndexFile: the check job it hands the engine, its lock, and
// the report it reads back.
#include <cstring>
#include <string>

#include "core/engine_context.h"
#include "core/test_engine_fixture.h"
#include "idxlib/cindex.h"
#include "indexing/index_lock.h"

namespace idxlib_test {
namespace {

class CheckTest : public StartedHandleTest {};

TEST_F(CheckTest, RunsACheckJobAndHandsBackItsReport) {
  struct Case {
    const char* script;
    CINDEXERR result;
    // Size passed as report_size; 0 makes the call pass a null report, and the job must still run
    // and return its result.
    unsigned int room;
    const char* report;
  };
  const std::string lines = "index.ix: page 3 fails its checksum\nindex.ix: more\n";
  // The third case cuts the report short: 9 bytes leave room for 8 characters, exactly "index.ix",
  // and the ending NUL.
  const Case cases[] = {
      {"", CINDEXERR_OK, 256, ""},
      {"error ERR3 index damaged\n", CINDEXERR_ENGINE_3, 256,
       "index.ix: page 3 fails its checksum\nindex.ix: more\n"},
      {"error ERR3 index damaged\n", CINDEXERR_ENGINE_3, 9, "index.ix"},
      {"error ERR2 no index\n", CINDEXERR_ENGINE_2, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    Register("ALPHA");
    CIDXDEF definition = Definition("ALPHA");
    fs::create_directories(base_ + "/ALPHA");
    // What the engine would have written for this job.
    WriteFileBytes(static_cast<const char*>(index_->context->listingListPath),
                   c.result == CINDEXERR_OK ? "" : lines);
    Script(c.script);
    char report[256];
    // Filled with non-zero bytes so that a missing NUL shows up in the comparison, also when the
    // listing is empty.
    std::memset(report, 'x', sizeof(report));
    EXPECT_EQ(index_->CheckIndexFile(definition, c.room ? report : nullptr, c.room), c.result);
    const idxengine::IndexJobRecord& job = log_->indexJob;
    EXPECT_EQ(job.checkOnly, 1);
    // Stays 0 because RunCheckJob clears the whole record and sets only checkOnly and askContinue
    // among its switches.
    EXPECT_EQ(job.create, 0);
    EXPECT_EQ(std::string(job.indexName), "ALPHA");
    // Compared as paths, not text, since CheckIndexFile turns IndexDir into its short form first.
    EXPECT_TRUE(idxlib_testing::SamePath(job.indexFolder, base_ + "/ALPHA"));
    EXPECT_EQ(std::string(job.reportFile),
              std::string(static_cast<const char*>(index_->context->listingListPath)));
    if (c.report != nullptr) {
      EXPECT_EQ(std::string(report), c.report);  // ended within its room
    }
    // The check opens the lock shared, which creates the file; ReleaseIndexLock must delete it
    // again.
    EXPECT_FALSE(fs::exists(base_ + "/ALPHA/LOCK.FIL"));
  }
}

TEST_F(CheckTest, BusyIndexOrUnwritableReportRunsNoJob) {
  Register("ALPHA");
  CIDXDEF definition = Definition("ALPHA");
  fs::create_directories(base_ + "/ALPHA");
  std::string lock_path = base_ + "/ALPHA/LOCK.FIL";
  // Held unshared, so the check's shared open fails while the file exists, which is what tells
  // busy from a missing folder.
  HANDLE update_lock = idxlib::TakeExclusiveIndexLock(lock_path.c_str());
  ASSERT_NE(update_lock, INVALID_HANDLE_VALUE);
  char report[16];
  EXPECT_EQ(index_->CheckIndexFile(definition, report, sizeof(report)), CINDEXERR_INDEX_BUSY);
  // The report is emptied before the lock is tried, so a refused check leaves no stale text.
  EXPECT_EQ(report[0], '\0');
  idxlib::ReleaseIndexLock(update_lock, lock_path.c_str());
  // Address 1 is not null, so a report counts as wanted and IsBadWritePtr must refuse it before
  // the first write.
  EXPECT_EQ(index_->CheckIndexFile(definition, reinterpret_cast<char*>(1), 16), CINDEXERR_FAILED);
  EXPECT_EQ(log_->indexJobCalls, 0);
}

}  // namespace
}  // namespace idxlib_test
