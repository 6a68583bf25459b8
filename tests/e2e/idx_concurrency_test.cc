// Two processes on the same indexes: the index lock keeps an update out
// while another process searches, and a search leaves out an index that
// another process is updating while it searches the others. The process
// that holds the lock uses the library directly; the other is idx.
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include "e2e_support.h"
#include "idxlib/cidxdef.h"
#include "idxlib/cindex.h"

namespace e2e {
namespace {

struct UpdateProbe {
  std::string name;
  bool ran = false;
  IdxRun run;
};

// While the search holds the index's lock, idx tries to update it.
int UpdateWhileSearching(_CINDEX_SFILEFOUND_CBDATA*, void* data) {
  UpdateProbe* probe = static_cast<UpdateProbe*>(data);
  if (!probe->ran) {
    probe->ran = true;
    probe->run = RunIdx({"update", probe->name});
  }
  return 1;
}

struct Pause {
  int ready;  // written once the job is inside the engine
  int go;     // read before the job goes on
  bool paused = false;
};

int PauseOnce(void* data) {
  Pause* pause = static_cast<Pause*>(data);
  if (!pause->paused) {
    pause->paused = true;
    char byte = 'r';
    if (write(pause->ready, &byte, 1) != 1 || read(pause->go, &byte, 1) != 1) return 0;
  }
  return 1;
}

int KeepGoing(_CINDEX_IPROGRESS_CBDATA*, void*) { return 1; }

// Child process: updates index `name` through the library, pausing inside
// the job until the parent says go. Exits 0 when the update succeeded.
[[noreturn]] void UpdatePausedChild(const std::string& name, Pause pause) {
  int status = 1;
  {
    CINDEX index;
    CIDXDEF definition;
    if (index.IsEngineInitialized() && definition.Reg_ReadDefinition(name.c_str()) &&
        index.SetCallbacks(KeepGoing, nullptr, nullptr, nullptr, nullptr, nullptr, PauseOnce,
                           &pause)) {
      status = index.UpdateIndexFile(definition) == CINDEXERR_OK ? 0 : 2;
    }
  }
  _exit(status);
}

bool Readable(int fd, int seconds) {
  struct pollfd ready = {fd, POLLIN, 0};
  return poll(&ready, 1, seconds * 1000) == 1;
}

using IdxConcurrencyTest = IdxTest;

TEST_F(IdxConcurrencyTest, UpdateRefusedWhileAnotherProcessSearches) {
  WriteFile(Path("a/one.txt"), "sharedword one\n");
  std::string name = CreateIndex("Searched", {"--location", Path("a")});
  CINDEX index;
  ASSERT_EQ(index.IsEngineInitialized(), 1);
  UpdateProbe probe;
  probe.name = name;
  ASSERT_EQ(index.SetCallbacks(nullptr, nullptr, nullptr, nullptr, UpdateWhileSearching, &probe,
                               nullptr, nullptr),
            1);
  long found = 0;
  EXPECT_EQ(index.TextSearch("sharedword", 0, name.c_str(), nullptr, nullptr, nullptr, &found,
                             nullptr),
            CINDEXERR_OK);
  EXPECT_EQ(found, 1);
  ASSERT_TRUE(probe.ran);
  EXPECT_EQ(probe.run.status, 5) << probe.run.err;
  EXPECT_NE(probe.run.err.find("in use by another update, rebuild or search"), std::string::npos)
      << probe.run.err;
  // Once the search is over the update runs.
  IdxRun later = RunIdx({"update", name});
  EXPECT_EQ(later.status, 0) << later.err;
}

TEST_F(IdxConcurrencyTest, SearchLeavesOutIndexBeingUpdated) {
  WriteFile(Path("a/one.txt"), "sharedword alpha\n");
  WriteFile(Path("b/two.txt"), "sharedword beta\n");
  std::string a = CreateIndex("Index A", {"--location", Path("a")});
  std::string b = CreateIndex("Index B", {"--location", Path("b")});
  // A new file gives the update work, so the engine asks to go on.
  WriteFile(Path("b/three.txt"), "sharedword gamma\n");
  int ready[2];
  int go[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(go), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(ready[0]);
    close(go[1]);
    UpdatePausedChild(b, Pause{ready[1], go[0]});
  }
  close(ready[1]);
  close(go[0]);
  ASSERT_TRUE(Readable(ready[0], 120)) << "the update never paused";

  IdxRun search = RunIdx({"search", "sharedword"});
  EXPECT_EQ(search.status, 0) << search.err;
  EXPECT_NE(search.out.find(Path("a/one.txt")), std::string::npos) << search.out;
  EXPECT_EQ(search.out.find(Path("b/")), std::string::npos) << search.out;
  EXPECT_NE(search.err.find("index " + b + " was left out"), std::string::npos) << search.err;
  // The only index named was left out: the search says busy.
  IdxRun json = RunIdx({"search", "sharedword", "-i", b, "--json"});
  EXPECT_EQ(json.status, 5) << json.err;
  EXPECT_NE(json.out.find("\"skipped_busy\":true,\"skipped\":[{\"name\":\"" + b +
                          "\",\"reason\":\"busy\"}]"),
            std::string::npos)
      << json.out;
  EXPECT_EQ(RunIdx({"update", b}).status, 5);

  char byte = 'g';
  ASSERT_EQ(write(go[1], &byte, 1), 1);
  int wait_status = 0;
  ASSERT_EQ(waitpid(child, &wait_status, 0), child);
  EXPECT_TRUE(WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == 0) << wait_status;
  close(ready[0]);
  close(go[1]);
  IdxRun after = RunIdx({"search", "gamma", "-i", b});
  EXPECT_EQ(after.status, 0) << after.err;
  EXPECT_NE(after.out.find(Path("b/three.txt")), std::string::npos) << after.out;
}

}  // namespace
}  // namespace e2e
