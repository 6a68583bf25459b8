// Share modes, delete sharing and delete on close between two processes.
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <ostream>
#include <string>

#include "gtest/gtest.h"
#include "test_support.h"
#include "win32/errors.h"
#include "win32/files.h"

namespace {

using idxlib_testing::TempFolder;

// Uses lstat, so a symbolic link counts as existing even if its target is gone. A failed lstat for
// whatever reason reads as absent.
bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// The initializers below are positional, so the field order must not change without them.
struct OpenArgs {
  DWORD access;
  DWORD share;
  DWORD disposition;
  DWORD flags;
};

// Sharing nothing makes this a sole-use lock: it conflicts with another handle that has any
// access. CREATE_NEW also refuses a file that already exists, even one that nobody holds.
const OpenArgs kUpdateLock = {GENERIC_WRITE, 0, CREATE_NEW, FILE_FLAG_DELETE_ON_CLOSE};
// Asks for write and shares write, so several of these can coexist, while the update lock, which
// denies write, shuts them out.
const OpenArgs kSearchLock = {GENERIC_WRITE, FILE_SHARE_WRITE, OPEN_ALWAYS, 0};

// The last error of an open, ERROR_SUCCESS when it succeeded.
DWORD OpenResult(HANDLE h) { return h == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_SUCCESS; }

HANDLE Open(const std::string& path, const OpenArgs& a) {
  return CreateFileA(path.c_str(), a.access, a.share, nullptr, a.disposition, a.flags, nullptr);
}

// A child process that opens a file, reports the outcome, and holds the
// handle until released (it then closes it) or killed.
class ChildHolder {
 public:
  // Returns only after the child has reported or died, so the open has been tried by the time a
  // test goes on. One pipe brings the result back; the other carries no data, and its closing is
  // the signal to let go.
  ChildHolder(const std::string& path, const OpenArgs& args) {
    int report[2];
    int release[2];
    if (pipe(report) != 0 || pipe(release) != 0) abort();
    pid_ = fork();
    if (pid_ == 0) {
      close(report[0]);
      // The child has to drop its own copy of the write end, or the read below would never see end
      // of file.
      close(release[1]);
      // Opened after the fork, so the handle is a separate open of the file and not one shared
      // with the parent.
      HANDLE h = Open(path, args);
      DWORD result = OpenResult(h);
      if (write(report[1], &result, sizeof(result)) != sizeof(result)) _exit(2);
      char byte;
      // Blocks until the parent closes its end, which also happens if the parent dies.
      while (read(release[0], &byte, 1) > 0) {
      }
      if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
      // Leaves without running the exit handlers and static destructors copied from the parent's
      // test program.
      _exit(0);
    }
    // With this copy closed, a child that dies before reporting gives end of file in the read
    // below instead of a hang. The result then becomes 0xFFFFFFFF, which no test expects.
    close(report[1]);
    close(release[0]);
    release_fd_ = release[1];
    if (read(report[0], &result_, sizeof(result_)) != sizeof(result_)) result_ = 0xFFFFFFFFu;
    close(report[0]);
  }
  ~ChildHolder() {
    // Covers a test that stops early at a failed ASSERT; after Release or Kill, pid_ is -1 and
    // nothing is left to do.
    if (pid_ > 0) Kill();
  }

  DWORD result() const { return result_; }

  // The child closes its handle and ends; returns once it has.
  void Release() { Finish(false); }
  // The child gets no chance to call CloseHandle, so its handle goes away only through the
  // kernel's cleanup of the process.
  void Kill() { Finish(true); }

 private:
  void Finish(bool kill_it) {
    if (pid_ <= 0) return;
    if (kill_it) kill(pid_, SIGKILL);
    // Must come before the wait: a child being released exits only once this end is closed.
    close(release_fd_);
    const int exit_code = idxlib_testing::WaitForExit(pid_);
    // A killed child has no normal exit status to check. For a released one, 0 also proves that
    // its report was written in full, as a failed write exits with 2.
    if (!kill_it) {
      EXPECT_EQ(exit_code, 0);
    }
    pid_ = -1;
  }

  pid_t pid_ = -1;
  int release_fd_ = -1;
  DWORD result_ = 0;
};

// The outcome of an open made in a child process that closes at once.
DWORD OpenInChild(const std::string& path, const OpenArgs& args) {
  ChildHolder child(path, args);
  DWORD result = child.result();
  // Waits for the child to exit, so both its handle and the descriptors it inherited from the
  // parent are gone before the caller continues.
  child.Release();
  return result;
}

// `held` is opened first and must succeed; `expected` is the outcome of `second` while the first
// is still open.
struct ConflictCase {
  const char* what;
  OpenArgs held;
  OpenArgs second;
  DWORD expected;
};

// Sharing is tested in both directions: the second open's access against the holder's share, and
// the holder's access against the second's share. In the third row, the reader is allowed by the
// holder but does not itself share write, so the holder's write access refuses it. CREATE_ALWAYS
// counts as writing even with GENERIC_READ alone. An update meeting a search expects
// ERROR_FILE_EXISTS, because CREATE_NEW fails on the existing file whatever the share modes. Each
// `held` must be able to create the file, as the folder starts empty.
const ConflictCase kConflictCases[] = {
    {"write against a share that allows only read",
     {GENERIC_WRITE, FILE_SHARE_READ, OPEN_ALWAYS, 0},
     {GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING, 0},
     ERROR_SHARING_VIOLATION},
    {"read where the holder shares read",
     {GENERIC_WRITE, FILE_SHARE_READ, OPEN_ALWAYS, 0},
     {GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING, 0},
     ERROR_SUCCESS},
    {"a share of read only while the holder writes",
     {GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_ALWAYS, 0},
     {GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, 0},
     ERROR_SHARING_VIOLATION},
    {"a share of read only while the holder reads",
     {GENERIC_READ, FILE_SHARE_READ, OPEN_ALWAYS, 0},
     {GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, 0},
     ERROR_SUCCESS},
    {"read against no sharing",
     {GENERIC_READ, 0, OPEN_ALWAYS, 0},
     {GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING, 0},
     ERROR_SHARING_VIOLATION},
    {"overwriting a file whose holder denies write",
     {GENERIC_READ, FILE_SHARE_READ, OPEN_ALWAYS, 0},
     {GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, CREATE_ALWAYS, 0},
     ERROR_SHARING_VIOLATION},
    {"no access conflicts with nothing",
     {GENERIC_READ | GENERIC_WRITE, 0, OPEN_ALWAYS, 0},
     {0, 0, OPEN_EXISTING, 0},
     ERROR_SUCCESS},
    {"a search while an update holds the lock", kUpdateLock, kSearchLock, ERROR_SHARING_VIOLATION},
    {"an update while a search holds the lock", kSearchLock, kUpdateLock, ERROR_FILE_EXISTS},
    {"two searches", kSearchLock, kSearchLock, ERROR_SUCCESS},
    {"delete on close while the holder does not share delete",
     {GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_ALWAYS, 0},
     {GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING, FILE_FLAG_DELETE_ON_CLOSE},
     ERROR_SHARING_VIOLATION},
    {"a share without delete while the holder deletes on close",
     {GENERIC_WRITE, FILE_SHARE_WRITE, OPEN_ALWAYS, FILE_FLAG_DELETE_ON_CLOSE},
     {GENERIC_WRITE, FILE_SHARE_WRITE, OPEN_ALWAYS, FILE_FLAG_DELETE_ON_CLOSE},
     ERROR_SHARING_VIOLATION},
    {"delete on close where every handle shares delete",
     {GENERIC_WRITE, FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_ALWAYS, FILE_FLAG_DELETE_ON_CLOSE},
     {GENERIC_WRITE, FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_ALWAYS, FILE_FLAG_DELETE_ON_CLOSE},
     ERROR_SUCCESS},
};

// GoogleTest finds this by argument-dependent lookup and prints the description in place of the
// struct's raw bytes.
void PrintTo(const ConflictCase& c, std::ostream* out) { *out << c.what; }

class ShareConflictTest : public testing::TestWithParam<ConflictCase> {};

TEST_P(ShareConflictTest, HeldByChildOpenedByParent) {
  const ConflictCase& c = GetParam();
  TempFolder folder;
  std::string path = folder.Path("shared.dat");
  ChildHolder holder(path, c.held);
  ASSERT_EQ(holder.result(), ERROR_SUCCESS);
  HANDLE h = Open(path, c.second);
  EXPECT_EQ(OpenResult(h), c.expected) << c.what;
  if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  holder.Release();
}

// Swaps the roles of the test above, so each row is checked with the holder on either side of the
// fork.
TEST_P(ShareConflictTest, HeldByParentOpenedByChild) {
  const ConflictCase& c = GetParam();
  TempFolder folder;
  std::string path = folder.Path("shared.dat");
  HANDLE h = Open(path, c.held);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(OpenInChild(path, c.second), c.expected) << c.what;
  CloseHandle(h);
  // Once the holder is gone the same open succeeds; one that creates the
  // file anew first deletes what is left, as a sole-use taker does.
  if (c.second.disposition == CREATE_NEW) DeleteFileA(path.c_str());
  // If `held` was delete-on-close, the file is gone by now, so such a row needs a `second` that
  // can create it.
  EXPECT_EQ(OpenInChild(path, c.second), ERROR_SUCCESS) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Cases, ShareConflictTest, testing::ValuesIn(kConflictCases));

TEST(ShareModeTest, DeleteRefusedWhileHeldWithoutDeleteSharing) {
  TempFolder folder;
  std::string path = folder.Path("held.dat");
  // Shares read and write but not delete, so the missing delete sharing is what makes DeleteFileA
  // fail.
  ChildHolder holder(path, {GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_ALWAYS, 0});
  ASSERT_EQ(holder.result(), ERROR_SUCCESS);
  EXPECT_FALSE(DeleteFileA(path.c_str()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  EXPECT_TRUE(Exists(path));
  holder.Release();
  EXPECT_TRUE(DeleteFileA(path.c_str()));
  EXPECT_FALSE(Exists(path));
}

TEST(ShareModeTest, DeleteAllowedWithDeleteSharingAndOldHolderSparesNewFile) {
  TempFolder folder;
  std::string path = folder.Path("held.dat");
  ChildHolder holder(path, {GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, OPEN_ALWAYS,
                            FILE_FLAG_DELETE_ON_CLOSE});
  ASSERT_EQ(holder.result(), ERROR_SUCCESS);
  EXPECT_TRUE(DeleteFileA(path.c_str()));
  // The name disappears at once, although the child still has the old file open.
  EXPECT_FALSE(Exists(path));
  // A new file of the same name is not the old holder's to remove.
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  // Share 0 does not clash with the child's handle, because the markers are locks on the old file
  // and not on its name.
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
  holder.Release();
  EXPECT_TRUE(Exists(path));
}

TEST(ShareModeTest, DeleteOnCloseWaitsForTheLastHandleInEitherProcess) {
  const OpenArgs shared = {GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           OPEN_ALWAYS, FILE_FLAG_DELETE_ON_CLOSE};
  // Each round gets a fresh folder and changes which process closes last; the file must outlive
  // the first close and vanish with the second.
  for (bool child_closes_first : {true, false}) {
    TempFolder folder;
    std::string path = folder.Path("temp.dat");
    ChildHolder child(path, shared);
    ASSERT_EQ(child.result(), ERROR_SUCCESS);
    HANDLE h = Open(path, shared);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    if (child_closes_first) {
      child.Release();
      EXPECT_TRUE(Exists(path));
      CloseHandle(h);
    } else {
      CloseHandle(h);
      EXPECT_TRUE(Exists(path));
      child.Release();
    }
    EXPECT_FALSE(Exists(path)) << "child closes first: " << child_closes_first;
  }
}

TEST(ShareModeTest, HandleOpenedWhileDeletePendingRemovesTheFileLast) {
  TempFolder folder;
  std::string path = folder.Path("temp.dat");
  ChildHolder child(path, {GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, OPEN_ALWAYS,
                           FILE_FLAG_DELETE_ON_CLOSE});
  ASSERT_EQ(child.result(), ERROR_SUCCESS);
  // This handle does not ask for delete on close itself. It picks up the pending state from the
  // child's marker as it opens, and has to share delete because the child holds delete access.
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  child.Release();
  EXPECT_TRUE(Exists(path));
  CloseHandle(h);
  EXPECT_FALSE(Exists(path));
}

TEST(ShareModeTest, KilledHolderLeavesAFileTheNextOpenerTakes) {
  TempFolder folder;
  std::string path = folder.Path("LOCK.FIL");
  ChildHolder holder(path, kUpdateLock);
  ASSERT_EQ(holder.result(), ERROR_SUCCESS);
  holder.Kill();
  // The file outlives its killed holder, but nothing holds it any more:
  // the update's own sequence (delete, then create anew) succeeds.
  ASSERT_TRUE(Exists(path));
  // Sharing nothing, this open would conflict with any access marker still in place, so its
  // success shows that the killed child left none.
  HANDLE h = Open(path, {GENERIC_READ | GENERIC_WRITE, 0, OPEN_EXISTING, 0});
  EXPECT_NE(h, INVALID_HANDLE_VALUE);
  // Closed before the delete, since this handle does not share delete.
  CloseHandle(h);
  EXPECT_TRUE(DeleteFileA(path.c_str()));
  h = Open(path, kUpdateLock);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(OpenInChild(path, kSearchLock), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  CloseHandle(h);
  EXPECT_FALSE(Exists(path));
}

TEST(ShareModeTest, RacingUpdatesAndSearchesNeverOverlap) {
  TempFolder folder;
  const std::string path = folder.Path("LOCK.FIL");
  struct Counts {
    std::atomic<int> updates;
    std::atomic<int> searches;
    std::atomic<int> overlaps;
    std::atomic<int> granted;
  };
  // Forked processes get private copies of ordinary memory, so the counters live in a shared
  // mapping where each child sees the others' changes.
  void* shared =
      mmap(nullptr, sizeof(Counts), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(shared, MAP_FAILED);
  Counts* counts = new (shared) Counts{{0}, {0}, {0}, {0}};
  const int kProcesses = 4;
  const int kRounds = 150;
  pid_t children[kProcesses];
  for (int p = 0; p < kProcesses; ++p) {
    children[p] = fork();
    if (children[p] != 0) continue;
    for (int round = 0; round < kRounds; ++round) {
      // Staggers the roles: in round 0, processes 0 and 3 update while 1 and 2 search. Over 150
      // rounds each process tries 50 updates and 100 searches.
      const bool update = (round + p) % 3 == 0;
      if (update) DeleteFileA(path.c_str());
      HANDLE h = Open(path, update ? kUpdateLock : kSearchLock);
      // Being refused is a normal outcome of the race; the check on `granted` at the end makes
      // sure that not every attempt was.
      if (h == INVALID_HANDLE_VALUE) continue;
      counts->granted++;
      std::atomic<int>& mine = update ? counts->updates : counts->searches;
      // Counted after the open and uncounted before the close, so a counted handle is really held.
      // Decrementing after CloseHandle could report an overlap with the next holder that never
      // happened.
      mine++;
      // An update must find itself alone, with counts of 1 and 0; a search tolerates other
      // searches but no update.
      const bool alone =
          update ? counts->updates == 1 && counts->searches == 0 : counts->updates == 0;
      if (!alone) counts->overlaps++;
      // Holds the lock a little longer to give the other processes time to collide with it.
      usleep(200);
      mine--;
      // Released as the index lock is: the delete fails while another
      // search holds it, so the last holder out removes it.
      CloseHandle(h);
      DeleteFileA(path.c_str());
    }
    // Keeps the child from going on to fork more processes or run the parent's checks.
    _exit(0);
  }
  for (pid_t child : children) EXPECT_EQ(idxlib_testing::WaitForExit(child), 0);
  EXPECT_EQ(counts->overlaps.load(), 0);
  EXPECT_GT(counts->granted.load(), 0);
  EXPECT_FALSE(Exists(path));  // the last holder out deleted it
  munmap(shared, sizeof(Counts));
}

}  // namespace
