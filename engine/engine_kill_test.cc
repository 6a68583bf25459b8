// Index jobs of a process killed in the middle: what a kill leaves is an
// index as it was before the job, searchable, and the next job completes
// the work. Made by fork, so POSIX only.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "engine_fixture.h"

namespace dtss_test {
namespace {

using Names = std::vector<std::string>;

// Runs `job` in a child process that is killed once it has finished
// `files` files of its job, while it waits inside a status callback with
// its work not yet committed. Returns the child's wait status.
int RunAndKill(EngineTest* test, int files, const std::function<void()>& job,
               std::function<int32_t(const SeenMessage&)>* answer) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    int seen = 0;
    *answer = [&](const SeenMessage& m) {
      if (m.code == 3004 && !m.fileName.empty() && ++seen == files) {
        char byte = 1;
        if (write(fds[1], &byte, 1) != 1) _exit(2);
        for (;;) pause();
      }
      return 0;
    };
    job();
    _exit(0);  // finished before it could be killed
  }
  close(fds[1]);
  char byte = 0;
  ssize_t n = read(fds[0], &byte, 1);
  close(fds[0]);
  (void)test;
  if (n == 1) kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  return status;
}

TEST_F(EngineTest, KilledCreateKeepsTheOldIndex) {
  Doc("old.txt", "oldword");
  ASSERT_EQ(IndexDocs(), 0);
  for (int i = 0; i < 100; ++i) Doc("many/f" + std::to_string(i) + ".txt", "filler");
  int status = RunAndKill(this, 50, [this] {
    SetWriterParts(api_, 3);
    IndexDocs();
  }, &answer_);
  EXPECT_TRUE(WIFSIGNALED(status)) << "the job ended before it was killed";
  EXPECT_EQ(Find("oldword"), Names{"old.txt"});
  EXPECT_EQ(Find("filler"), Names{});
  EXPECT_EQ(LastError(), 0);
}

TEST_F(EngineTest, KilledIndexingProcessLeavesASearchableIndex) {
  Doc("first.txt", "survivor");
  SetWriterParts(api_, 2);
  ASSERT_EQ(IndexDocs(), 0);
  for (int i = 0; i < 100; ++i) {
    Doc("many/f" + std::to_string(i) + ".txt", "survivor " + std::to_string(i));
  }
  std::remove((docs_ + "/first.txt").c_str());
  IndexOptions add;
  add.create = false;
  int status = RunAndKill(this, 50, [this, add] { IndexDocs(add); }, &answer_);
  EXPECT_TRUE(WIFSIGNALED(status)) << "the job ended before it was killed";
  // The killed update left the index as it was.
  SearchResult r = Search("survivor", {index_});
  EXPECT_EQ(LastError(), 0) << (messages_.empty() ? "" : messages_.back());
  EXPECT_EQ(Relative(r), Names{"first.txt"});
  // The next update completes the work.
  ASSERT_EQ(IndexDocs(add), 0);
  EXPECT_EQ(Search("survivor", {index_}).foundCount, 100);
}

}  // namespace
}  // namespace dtss_test
