// Index jobs end to end through the test engine: the job and options
// records it receives, the checks before the job, the definitions behind
// progress reports, and how a job's result comes about.
#include "indexing/job_runner.h"

#include <cstring>
#include <string>
#include <vector>

#include "core/engine_context.h"
#include "core/test_engine_fixture.h"
#include "idxlib/cindex.h"
#include "win32/window.h"

namespace idxlib_test {
namespace {

// Shared between a test and its progress callback: what each report called the index, and at which
// report the callback asks the job to stop.
struct Progress {
  std::vector<std::string> descriptions;
  int answer_after = -1;  // index of the report answered with 0; -1: never
};

// A missing description is stored as "<null>" so that an expected list can tell it from an empty
// one. The report is pushed before the comparison, so size minus one is its own index: with
// answer_after 0 the very first report gets 0, with -1 none does.
int OnProgress(_CINDEX_IPROGRESS_CBDATA* data, void* user) {
  auto* seen = static_cast<Progress*>(user);
  seen->descriptions.push_back(data->indexDescription ? data->indexDescription : "<null>");
  return static_cast<int>(seen->descriptions.size()) - 1 == seen->answer_after ? 0 : 1;
}

class JobRunnerTest : public StartedHandleTest {
 protected:
  // An ASSERT in the base SetUp leaves only that function, so the failure is looked for again
  // before index_ is used. The progress callback keeps the default dialog away; with no idle
  // callback, continue queries reach the library's own message pump. folder_ is only named here,
  // not made: create jobs make it themselves, add jobs need it made first.
  void SetUp() override {
    StartedHandleTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(index_->SetCallbacks(OnProgress, &progress_, nullptr, nullptr, nullptr, nullptr,
                                   nullptr, nullptr),
              1);
    folder_ = base_ + "/JOB";
  }
  Progress progress_;
  std::string folder_;
};

TEST_F(JobRunnerTest, CreateJobRecord) {
  // Longer than the record's name field: of the 45 characters 39 arrive, so an overlong name is
  // cut, whereas an overlong folder is refused.
  std::string name(45, 'N');
  ASSERT_EQ(index_->CreateIndex(name.c_str(), folder_.c_str(), "*.txt;*.bak|2", "/docs|1;/mail", 0,
                                2, 1),
            CINDEXERR_OK);
  const idxengine::IndexJobRecord& job = log_->indexJob;
  EXPECT_EQ(job.size, idxengine::kIndexJobRecordSize);
  // Packed fields are copied out before they are compared.
  idxengine::EngineStatusCallback callback = job.statusCallback;
  void* user_data = job.userData;
  EXPECT_NE(callback, nullptr);
  EXPECT_EQ(user_data, index_->context);
  EXPECT_EQ(std::string(job.indexName), std::string(39, 'N'));
  EXPECT_TRUE(idxlib_testing::SamePath(job.indexFolder, folder_));
  EXPECT_EQ(job.reportProgress, 1);
  EXPECT_EQ(job.create, 1);
  EXPECT_EQ(job.askContinue, 1);
  // The two sensitivity arguments differ (2 and 1), so values stored in each other's field would
  // show.
  EXPECT_EQ(job.caseSensitive, 2);
  EXPECT_EQ(job.accentSensitive, 1);
  EXPECT_EQ(job.optimize, 1);
  // The inverse of the scan argument: 0 asks for no binary scan, so skipping is on.
  EXPECT_EQ(job.skipBinary, 1);
  EXPECT_TRUE(idxlib_testing::SamePath(job.selection.locationListFile,
                                       std::string(index_->context->locationListPath)));
  // Compared with an explicit length because each list ends in two NULs: five characters plus two
  // make 7, and a plain C string would stop before them. The "|2" behind *.bak puts that name in
  // the exclude list.
  EXPECT_EQ(std::string(log_->includeNames.data, log_->includeNames.size),
            std::string("*.txt\0\0", 7));
  EXPECT_EQ(std::string(log_->excludeNames.data, log_->excludeNames.size),
            std::string("*.bak\0\0", 7));
  // The "|1" behind /docs comes out as a quoted plus sign after the path, while /mail, which has
  // no suffix, stands bare. Each entry ends in a line feed followed by a carriage return.
  EXPECT_EQ(std::string(log_->locationList.data, log_->locationList.size),
            "/docs\"+\"\n\r/mail\n\r");
  EXPECT_TRUE(fs::is_directory(folder_));
  // The options: two fields changed, the rest as the engine reported them.
  EXPECT_EQ(log_->getOptionsCalls, 1);
  EXPECT_EQ(log_->setOptionsCalls, 1);
  EXPECT_EQ(log_->setOptions.size, idxengine::kOptionsRecordSize);
  EXPECT_EQ(log_->setOptions.skipUnchanged, 1u);
  EXPECT_EQ(log_->setOptions.minTextRun, 3u);
  EXPECT_EQ(log_->setOptions.readerThreads, 5u);
  EXPECT_EQ(log_->setOptions.writerParts, 6u);
}

// An options record that cannot be read does not stop the job: nothing is written back, so
// setOptionsCalls stays 0, and the index job is still started.
TEST_F(JobRunnerTest, AddJobRecordAndOptionsThatCannotBeRead) {
  fs::create_directories(folder_);
  Script("options-fail\n");
  ASSERT_EQ(index_->AddFiles("ADD", folder_.c_str(), "*.*", "/docs", 1), CINDEXERR_OK);
  const idxengine::IndexJobRecord& job = log_->indexJob;
  EXPECT_EQ(job.create, 0);
  EXPECT_EQ(job.optimize, 0);
  EXPECT_EQ(job.caseSensitive, 0);
  EXPECT_EQ(job.accentSensitive, 0);
  EXPECT_EQ(job.skipBinary, 0);
  EXPECT_EQ(job.reportProgress, 1);
  EXPECT_EQ(job.askContinue, 1);
  EXPECT_EQ(log_->setOptionsCalls, 0);
  EXPECT_EQ(log_->indexJobCalls, 1);
  // UpdateFiles starts an index job of its own, so the count goes from 1 to 2.
  EXPECT_EQ(index_->UpdateFiles("ADD", folder_.c_str(), "*.*", "/docs", 1), CINDEXERR_OK);
  EXPECT_EQ(log_->indexJobCalls, 2);
}

TEST_F(JobRunnerTest, RefusedJobsNeverReachTheEngine) {
  std::string missing = root_ + "/missing";
  // Each part has 200 characters, within the usual limit of 255 for one name; it is the total of
  // more than 600 that is too long.
  std::string long_folder = base_ + "/" + std::string(200, 'a') + "/" + std::string(200, 'b') +
                            "/" + std::string(200, 'c');
  EXPECT_EQ(index_->AddFiles("A", missing.c_str(), "*.*", "/docs", 1), CINDEXERR_FAILED);
  // An add job must not create the folder it failed to find.
  EXPECT_FALSE(fs::exists(missing));
  EXPECT_EQ(index_->AddFiles("A", base_.c_str(), nullptr, "/docs", 1), CINDEXERR_FAILED);
  EXPECT_EQ(index_->AddFiles("A", base_.c_str(), "*.*", nullptr, 1), CINDEXERR_FAILED);
  EXPECT_EQ(index_->CreateIndex(nullptr, folder_.c_str(), "*.*", "/d", 1, 0, 0), CINDEXERR_FAILED);
  EXPECT_EQ(index_->CreateIndex("A", nullptr, "*.*", "/d", 1, 0, 0), CINDEXERR_FAILED);
  // A create job makes its folders before it looks at the sets; they stay.
  std::string nested = root_ + "/idx/new";
  EXPECT_EQ(index_->CreateIndex("A", nested.c_str(), nullptr, "/d", 1, 0, 0), CINDEXERR_FAILED);
  EXPECT_TRUE(fs::is_directory(nested));
  EXPECT_EQ(index_->CreateIndex("A", nested.c_str(), "*.*", nullptr, 1, 0, 0), CINDEXERR_FAILED);
  // A folder longer than the engine's field is refused, not cut.
  EXPECT_EQ(index_->CreateIndex("A", long_folder.c_str(), "*.*", "/d", 1, 0, 0), CINDEXERR_FAILED);
  // No location at all: the list file is empty and the job does not run.
  EXPECT_EQ(index_->CreateIndex("A", nested.c_str(), "*.*", "", 1, 0, 0), CINDEXERR_FAILED);
  // Checked once for all nine calls above: a refused job neither runs nor reads the engine's
  // options.
  EXPECT_EQ(log_->indexJobCalls, 0);
  EXPECT_EQ(log_->getOptionsCalls, 0);

  // The arguments of the next call are all usable, so only the uninitialised engine is left as a
  // reason to refuse it.
  index_->UninitEngine();
  EXPECT_EQ(index_->CreateIndex("A", nested.c_str(), "*.*", "/d", 1, 0, 0), CINDEXERR_FAILED);
  EXPECT_EQ(log_->indexJobCalls, 0);
}

TEST_F(JobRunnerTest, ProgressNamesTheDefinition) {
  // Registered out of alphabetical order, so the lookups below do not depend on a sorted
  // registration.
  Register("ZETA");
  Register("ALPHA");
  Register("MID");
  Script(
      "progress 3001 1 203 100 1 ALPHA a.txt /docs\n"
      "progress 3001 1 203 100 1 ALPHA b.txt /docs\n"
      "progress 3002 2 203 100 1 MID a.txt /docs\n"
      "progress 3003 3 203 100 1 OTHER a.txt /docs\n"
      "progress 3004 4 203 100 1 - a.txt /docs\n"
      "progress 3004 4 203 100 1 ALPHA a.txt /docs\n");
  ASSERT_EQ(index_->CreateIndex("ALPHA", folder_.c_str(), "*.*", "/docs", 1, 0, 0), CINDEXERR_OK);
  // One entry for each script line, in order. OTHER is not registered and "-" gives no name, so
  // both yield null; the last line shows that a miss does not spoil the next lookup.
  const std::vector<std::string> expected = {"Index ALPHA", "Index ALPHA", "Index MID",
                                             "<null>",      "<null>",      "Index ALPHA"};
  EXPECT_EQ(progress_.descriptions, expected);
  // The list stays filled until the next job.
  EXPECT_EQ(index_->context->definitions.GetCount(), 3u);

  // The next job sees the registry as it is then.
  CIDXDEF alpha = Definition("ALPHA");
  // The job for ALPHA still succeeds once its definition is gone; only the description is lost,
  // and the count drops from 3 to 2.
  ASSERT_TRUE(alpha.Reg_DeleteDefinition());
  progress_.descriptions.clear();
  Script("progress 3001 1 203 100 1 ALPHA a.txt /docs\n");
  ASSERT_EQ(index_->CreateIndex("ALPHA", folder_.c_str(), "*.*", "/docs", 1, 0, 0), CINDEXERR_OK);
  EXPECT_EQ(progress_.descriptions, std::vector<std::string>{"<null>"});
  EXPECT_EQ(index_->context->definitions.GetCount(), 2u);
}

TEST_F(JobRunnerTest, ResultComesFromTheLastMessageOrTheStop) {
  struct Case {
    const char* script;
    int answer_after;
    int result;
  };
  // A bare ERR replaces the earlier ERR1, since the last message decides, and ERR9 becomes
  // CINDEXERR_FAILED. In the ignore-stop row the engine carries on after the 0 answer and sends
  // start, which drops the stop, so that job ends as CINDEXERR_OK.
  const Case cases[] = {
      {"start\ncontinue\n", -1, CINDEXERR_OK},
      {"error ERR2 no index\n", -1, CINDEXERR_ENGINE_2},
      {"error ERR4 passed over\n", -1, CINDEXERR_ENGINE_4},
      {"error ERR1 busy\nerror ERR\n", -1, CINDEXERR_OK},
      {"error ERR9 other\n", -1, CINDEXERR_FAILED},
      // A stop wins over any engine error, and is not carried into the next
      // job.
      {"error ERR5\nprogress 3001 1 0 0 0 - - -\nerror ERR7\n", 0, CINDEXERR_CANCELLED},
      {"ignore-stop\nprogress 3001 1 0 0 0 - - -\ncontinue\nstart\ncontinue\n", 0,
       CINDEXERR_OK},
      {"start\n", -1, CINDEXERR_OK},
  };
  fs::create_directories(folder_);
  // All rows run on one handle, so a result or stop left over from one would show in the next. The
  // descriptions are cleared because answer_after counts from the first report of the row's own
  // job.
  for (const Case& c : cases) {
    Script(c.script);
    progress_.descriptions.clear();
    progress_.answer_after = c.answer_after;
    EXPECT_EQ(index_->AddFiles("JOB", folder_.c_str(), "*.*", "/docs", 1), c.result) << c.script;
    EXPECT_EQ(index_->context->cancelled, 0);
  }
}

// Four messages get an answer: progress, continue, start, continue. The refusal at the first
// latches -2, the second is answered from the latch, start clears it, and the same continue query
// then gets 0.
TEST_F(JobRunnerTest, LatchAnswersContinueQueriesUntilTheJobRestarts) {
  fs::create_directories(folder_);
  Script("ignore-stop\nprogress 3001 1 0 0 0 - - -\ncontinue\nstart\ncontinue\n");
  progress_.answer_after = 0;
  index_->AddFiles("JOB", folder_.c_str(), "*.*", "/docs", 1);
  ASSERT_EQ(log_->answerCount, 4);
  EXPECT_EQ(log_->returned[0], -2);
  EXPECT_EQ(log_->returned[1], -2);  // latched: no pump, no idle callback
  EXPECT_EQ(log_->answerField[1], -2);
  EXPECT_EQ(log_->returned[2], 0);   // 1000 clears the latch
  EXPECT_EQ(log_->answerField[2], 12345);
  EXPECT_EQ(log_->returned[3], 0);
}

// The first continue query meets no quit message and lets the job go on; the second meets it in
// the pump and answers with a stop. The progress line after that is not reached, so two answers
// are counted and no description is recorded.
TEST_F(JobRunnerTest, QuitMessageDuringTheJobCancelsIt) {
  fs::create_directories(folder_);
  Script("continue\npost-quit\ncontinue\nprogress 3001 1 0 0 0 - - -\n");
  EXPECT_EQ(index_->AddFiles("JOB", folder_.c_str(), "*.*", "/docs", 1), CINDEXERR_CANCELLED);
  // The engine stopped at the answer; the quit message waits for the host.
  EXPECT_EQ(log_->answerCount, 2);
  EXPECT_TRUE(progress_.descriptions.empty());
  MSG message;
  // Taking the quit message out also keeps it from later tests on this thread; the second look
  // shows that it was posted just once.
  ASSERT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(message.message, static_cast<UINT>(WM_QUIT));
  EXPECT_FALSE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
}

}  // namespace
}  // namespace idxlib_test
