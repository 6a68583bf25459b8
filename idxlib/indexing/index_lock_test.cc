// The index lock file between processes: a search keeps updates out, an
// update keeps searches out of its index only, and the lock of a killed
// process does not outlive it.
#include "indexing/index_lock.h"

#include <signal.h>
#include <unistd.h>

#include <string>

#include "core/test_engine_fixture.h"
#include "idxlib/cindex.h"
#include "win32/files.h"

namespace idxlib_test {
namespace {

class LockTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    Register("ALPHA");
    Register("BETA");
    ready_ = root_ + "/ready";
    go_ = root_ + "/go";
  }

  // Runs `operation` in a child process with a handle of its own and an
  // engine script that signals `ready_` and then waits for `go_`.
  template <typename Operation>
  pid_t StartChild(Operation operation) {
    pid_t child = fork();
    if (child == 0) {
      std::string script = root_ + "/child_script.txt";
      WriteFileBytes(script, "touch " + ready_ + "\nwait-file " + go_ + "\n");
      setenv("TEST_ENGINE_SCRIPT", script.c_str(), 1);
      int result = 0;
      {
        CINDEX index;
        result = operation(index);
      }
      _exit(result + 100);
    }
    for (int i = 0; i < 1000 && !fs::exists(ready_); ++i) usleep(10000);
    return child;
  }

  int Finish(pid_t child) {
    WriteFileBytes(go_, "");
    int code = idxlib_testing::WaitForExit(child);
    return code >= 0 ? code - 100 : -1000;
  }

  std::string ready_;
  std::string go_;
};

TEST_F(LockTest, UpdateIsRefusedWhileAnotherProcessSearches) {
  pid_t child = StartChild([](CINDEX& index) {
    return static_cast<int>(
        index.TextSearch("word", 0, "ALPHA", nullptr, nullptr, nullptr, nullptr, nullptr));
  });
  ASSERT_TRUE(fs::exists(ready_));
  CINDEX index;
  CIDXDEF definition = Definition("ALPHA");
  EXPECT_EQ(index.UpdateIndexFile(definition), CINDEXERR_INDEX_BUSY);
  EXPECT_EQ(index.RebuildIndexFile(definition), CINDEXERR_INDEX_BUSY);
  EXPECT_EQ(definition.LastUpdate.wYear, 0);
  EXPECT_EQ(log_->indexJobCalls, 0);
  // Another search of the same index is not kept out.
  EXPECT_EQ(index.TextSearch("word", 0, "ALPHA", nullptr, nullptr, nullptr, nullptr, nullptr),
            CINDEXERR_OK);
  EXPECT_EQ(Finish(child), CINDEXERR_OK);
  EXPECT_FALSE(fs::exists(base_ + "/ALPHA/LOCK.FIL"));
  EXPECT_EQ(index.UpdateIndexFile(definition), CINDEXERR_OK);
}

TEST_F(LockTest, SearchSkipsTheIndexThatAnotherProcessUpdates) {
  pid_t child = StartChild([this](CINDEX& index) {
    CIDXDEF definition = Definition("ALPHA");
    return static_cast<int>(index.UpdateIndexFile(definition));
  });
  ASSERT_TRUE(fs::exists(ready_));
  CINDEX index;
  EXPECT_EQ(index.TextSearch("word", 0, "ALPHA;BETA", nullptr, nullptr, nullptr, nullptr, nullptr),
            CINDEXERR_INDEX_BUSY);
  std::string expected = base_ + "/BETA" + std::string(2, '\0');
  EXPECT_EQ(std::string(log_->indexFolderList.data, log_->indexFolderList.size), expected);
  EXPECT_EQ(Finish(child), CINDEXERR_OK);
}

TEST_F(LockTest, LockOfAKilledProcessIsDeletedByTheNextUpdate) {
  pid_t child = StartChild([this](CINDEX& index) {
    CIDXDEF definition = Definition("ALPHA");
    return static_cast<int>(index.UpdateIndexFile(definition));
  });
  ASSERT_TRUE(fs::exists(ready_));
  kill(child, SIGKILL);
  idxlib_testing::WaitForExit(child);
  std::string lock = base_ + "/ALPHA/LOCK.FIL";
  EXPECT_TRUE(fs::exists(lock));
  CINDEX index;
  CIDXDEF definition = Definition("ALPHA");
  EXPECT_EQ(index.UpdateIndexFile(definition), CINDEXERR_OK);
  EXPECT_FALSE(fs::exists(lock));
}

}  // namespace
}  // namespace idxlib_test
