// idx watch end to end: files and folders changed, added, deleted and
// renamed under a watched tree are found (or no longer found) once the
// watcher's update ran; changes an index does not take start nothing; a
// burst is one update; the watch limit is said; a signal stops it cleanly.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>

#include "e2e_support_posix.h"

extern char** environ;

namespace e2e {
namespace {

namespace fs = std::filesystem;

// An `idx watch` running beside the test, its stdout and stderr read as
// they come.
class WatchRun {
 public:
  explicit WatchRun(const std::vector<std::string>& args) {
    int out[2], err[2];
    EXPECT_EQ(pipe(out), 0);
    EXPECT_EQ(pipe(err), 0);
    std::vector<std::string> words = {IDX_BINARY, "watch", "--quiet-ms", "200"};
    words.insert(words.end(), args.begin(), args.end());
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], 1);
      dup2(err[1], 2);
      std::vector<char*> argv;
      for (std::string& word : words) argv.push_back(&word[0]);
      argv.push_back(nullptr);
      execve(IDX_BINARY, argv.data(), environ);
      _exit(127);
    }
    close(out[1]);
    close(err[1]);
    out_fd_ = out[0];
    err_fd_ = err[0];
  }
  ~WatchRun() {
    if (pid_ > 0) Stop(SIGKILL);
    close(out_fd_);
    close(err_fd_);
  }

  // True once stdout holds `count` lines "updated index ..." within
  // `seconds` (a bound against a hang, not a measure).
  bool WaitForUpdates(size_t count, int seconds = 60) {
    return WaitUntil([&] { return Updates() >= count; }, seconds);
  }
  bool WaitForError(const std::string& text, int seconds = 60) {
    return WaitUntil([&] { return err.find(text) != std::string::npos; }, seconds);
  }
  size_t Updates() const {
    size_t count = 0;
    for (size_t at = out.find("updated index"); at != std::string::npos;
         at = out.find("updated index", at + 1)) {
      ++count;
    }
    return count;
  }
  // Reads what comes for `milliseconds` (to see that nothing does).
  void ReadFor(int milliseconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < end) Read(50);
  }
  // Sends `signal` (none when 0) and waits for the end; the exit status.
  int Stop(int signal) {
    if (signal != 0) kill(pid_, signal);
    int status = 0;
    while (waitpid(pid_, &status, WNOHANG) == 0) Read(50);
    Read(0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  std::string out, err;

 private:
  template <typename Done>
  bool WaitUntil(Done done, int seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
      if (std::chrono::steady_clock::now() > end || !Read(100)) return done();
    }
    return true;
  }
  // False once both outputs ended.
  bool Read(int timeout_ms) {
    struct pollfd fds[2] = {{out_fd_, POLLIN, 0}, {err_fd_, POLLIN, 0}};
    if (poll(fds, 2, timeout_ms) <= 0) return true;
    bool open = false;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].revents == 0) {
        open = true;
        continue;
      }
      char buffer[4096];
      const ssize_t got = read(fds[i].fd, buffer, sizeof(buffer));
      if (got > 0) {
        (i == 0 ? out : err).append(buffer, static_cast<size_t>(got));
        open = true;
      }
    }
    return open;
  }

  pid_t pid_ = -1;
  int out_fd_ = -1, err_fd_ = -1;
};

// A small memory-backed disk mounted on a folder for the life of the
// object, where the system lets this process mount one.
class MountedDisk {
 public:
  explicit MountedDisk(const std::string& folder) : folder_(folder) {
    mounted_ = mount("idxtest", folder.c_str(), "tmpfs", 0, "size=1m") == 0;
  }
  ~MountedDisk() { TakeAway(); }
  bool mounted() const { return mounted_; }
  void TakeAway() {
    if (!mounted_) return;
    EXPECT_EQ(umount2(folder_.c_str(), MNT_DETACH), 0);
    mounted_ = false;
  }

 private:
  std::string folder_;
  bool mounted_ = false;
};

using IdxWatchTest = IdxTest;

TEST_F(IdxWatchTest, SearchResultsFollowChangesAddedFoldersDeletesAndRenames) {
  WriteFile(Path("tree/keep.txt"), "anchor\n");
  WriteFile(Path("tree/old.txt"), "walrus\n");
  const std::string name =
      CreateIndex("Tree", {"--location", Path("tree"), "--subfolders", "--types", "*.txt"});
  WatchRun watch({name});
  ASSERT_TRUE(watch.WaitForError("watching 1 folders of 1 indexes")) << watch.out << watch.err;

  // A new file, and a new folder with a file.
  WriteFile(Path("tree/new.txt"), "narwhal\n");
  WriteFile(Path("tree/made/deeper/inner.txt"), "narwhal\n");
  ASSERT_TRUE(watch.WaitForUpdates(1)) << watch.out << watch.err;
  EXPECT_EQ(FoundNameSet(RunIdx({"search", "narwhal"}).out),
            (std::set<std::string>{"new.txt", "inner.txt"}));

  // The new folder is watched: a file written there later is found.
  WriteFile(Path("tree/made/deeper/later.txt"), "octopus\n");
  ASSERT_TRUE(watch.WaitForUpdates(2)) << watch.out << watch.err;
  EXPECT_EQ(FoundNameSet(RunIdx({"search", "octopus"}).out), std::set<std::string>{"later.txt"});

  // A file renamed, a file deleted, a file rewritten.
  fs::rename(Path("tree/old.txt"), Path("tree/renamed.txt"));
  fs::remove(Path("tree/keep.txt"));
  WriteFile(Path("tree/new.txt"), "pelican\n");
  ASSERT_TRUE(watch.WaitForUpdates(3)) << watch.out << watch.err;
  EXPECT_EQ(FoundNameSet(RunIdx({"search", "walrus"}).out), std::set<std::string>{"renamed.txt"});
  EXPECT_EQ(RunIdx({"search", "anchor"}).status, 1);
  EXPECT_EQ(RunIdx({"search", "narwhal"}).out.find("new.txt"), std::string::npos);

  // A folder renamed: its files under the new path, and still watched there.
  fs::rename(Path("tree/made"), Path("tree/moved"));
  ASSERT_TRUE(watch.WaitForUpdates(4)) << watch.out << watch.err;
  IdxRun moved = RunIdx({"search", "octopus"});
  EXPECT_NE(moved.out.find(Path("tree/moved/deeper/later.txt")), std::string::npos) << moved.out;
  WriteFile(Path("tree/moved/deeper/last.txt"), "quokka\n");
  ASSERT_TRUE(watch.WaitForUpdates(5)) << watch.out << watch.err;
  EXPECT_EQ(FoundNameSet(RunIdx({"search", "quokka"}).out), std::set<std::string>{"last.txt"});

  // A folder deleted: its files go.
  fs::remove_all(Path("tree/moved"));
  ASSERT_TRUE(watch.WaitForUpdates(6)) << watch.out << watch.err;
  EXPECT_EQ(RunIdx({"search", "octopus"}).status, 1);

  EXPECT_EQ(watch.Stop(SIGTERM), 128 + SIGTERM) << watch.err;
  // Nothing is left locked.
  EXPECT_EQ(RunIdx({"update", name}).status, 0);
}

TEST_F(IdxWatchTest, ChangesTheIndexDoesNotTakeStartNothingAndABurstIsOneUpdate) {
  WriteFile(Path("tree/keep.txt"), "anchor\n");
  fs::create_directories(Path("tree/own"));
  fs::create_directories(Path("tree/deep/cache"));
  const std::string name =
      CreateIndex("Tree", {"--location", Path("tree"), "--subfolders", "--types", "*.txt",
                           "--exclude", "*.bak.txt", "--exclude-dir", "cache",
                           "--index-dir", Path("tree/own")});
  WatchRun watch({"--once", name});
  ASSERT_TRUE(watch.WaitForError("watching")) << watch.out << watch.err;
  WriteFile(Path("tree/note.pdf"), "zebra\n");
  WriteFile(Path("tree/note.bak.txt"), "zebra\n");
  WriteFile(Path("tree/own/" + name + "/stray.txt"), "zebra\n");
  WriteFile(Path("tree/own/elsewhere.txt"), "zebra\n");
  // own/elsewhere.txt lies outside the index's own folder: it does count.
  ASSERT_TRUE(watch.WaitForUpdates(1)) << watch.out << watch.err;
  EXPECT_EQ(watch.Stop(0), 0) << watch.err;
  EXPECT_EQ(FoundNameSet(RunIdx({"search", "zebra"}).out), std::set<std::string>{"elsewhere.txt"});

  // A longer quiet time, so that a pause in the burst on a busy machine is
  // not taken for its end.
  WatchRun quiet({"--quiet-ms", "1000", name});
  ASSERT_TRUE(quiet.WaitForError("watching")) << quiet.out << quiet.err;
  WriteFile(Path("tree/note.pdf"), "yak\n");
  WriteFile(Path("tree/note.bak.txt"), "yak\n");
  WriteFile(Path("tree/own/" + name + "/stray.txt"), "yak\n");
  WriteFile(Path("tree/deep/cache/left-out.txt"), "yak\n");
  quiet.ReadFor(2500);
  EXPECT_EQ(quiet.Updates(), 0u) << quiet.out;

  // A thousand files at once: one update takes them all.
  for (int i = 0; i < 1000; ++i) {
    WriteFile(Path("tree/burst/f" + std::to_string(i) + ".txt"), "gnu\n");
  }
  ASSERT_TRUE(quiet.WaitForUpdates(1)) << quiet.out << quiet.err;
  quiet.ReadFor(1500);
  EXPECT_EQ(quiet.Updates(), 1u) << quiet.out;
  IdxRun burst = RunIdx({"search", "gnu"});
  EXPECT_NE(burst.out.find("1000 files found"), std::string::npos) << burst.out.substr(0, 200);
  EXPECT_EQ(quiet.Stop(SIGINT), 128 + SIGINT);
}

// A signal stops the watch between jobs, and cancels a running update
// cleanly: the index is left unlocked and searchable either way.
TEST_F(IdxWatchTest, ASignalStopsItBetweenJobsOrCancelsTheRunningUpdate) {
  auto write_many = [&](const std::string& word) {
    for (int file = 0; file < 1500; ++file) {
      std::string text = word + "\n";
      for (int line = 0; line < 60; ++line) {
        text += "w" + std::to_string((file * 131 + line * 17) % 5000) + " x" +
                std::to_string(line) + " y" + std::to_string(file % 97) + "\n";
      }
      WriteFile(Path("many/" + std::to_string(file % 20) + "/f" + std::to_string(file) + ".txt"),
                text);
    }
  };
  write_many("oldword");
  const std::string name = CreateIndex("Many", {"--location", Path("many"), "--subfolders"});

  WatchRun idle({name});
  ASSERT_TRUE(idle.WaitForError("watching")) << idle.err;
  EXPECT_EQ(idle.Stop(SIGINT), 128 + SIGINT) << idle.err;

  TerminalIdx busy({"watch", "--quiet-ms", "100", name});
  ASSERT_TRUE(busy.WaitFor("watching", 60));
  write_many("newword");
  ASSERT_TRUE(busy.WaitFor("reading files", 120)) << "no update began";
  busy.Signal(SIGTERM);
  IdxRun stopped = busy.Finish();
  EXPECT_EQ(stopped.status, 128 + SIGTERM) << stopped.err;
  EXPECT_NE(stopped.err.find("update of index " + name + " cancelled"), std::string::npos)
      << stopped.err;
  IdxRun update = RunIdx({"update", name});
  EXPECT_EQ(update.status, 0) << update.err;
  EXPECT_NE(RunIdx({"search", "newword"}).out.find("1500 files found"), std::string::npos);
}

// What comes after the start: an index made or deleted meanwhile, and a
// location that was missing (a disk not mounted, a folder not made yet)
// and appears, with files already in it.
TEST_F(IdxWatchTest, IndexesMadeOrDeletedAndLocationsThatAppearLaterAreFollowed) {
  WriteFile(Path("tree/a.txt"), "anchor\n");
  const std::string tree = CreateIndex("Tree", {"--location", Path("tree")});
  WriteFile(Path("disk/a.txt"), "anchor\n");
  const std::string disk = CreateIndex("Disk", {"--location", Path("disk")});
  fs::rename(Path("disk"), Path("unplugged"));
  WatchRun watch({"--recheck-seconds", "1"});
  ASSERT_TRUE(watch.WaitForError("watching 1 folders of 2 indexes")) << watch.out << watch.err;
  EXPECT_NE(watch.err.find("location '" + Path("disk") + "' of index " + disk +
                           " cannot be watched (missing or not readable); it is looked for "
                           "again every 1 s"),
            std::string::npos)
      << watch.err;

  WriteFile(Path("later/a.txt"), "anchor\n");
  const std::string later = CreateIndex("Later", {"--location", Path("later")});
  ASSERT_TRUE(watch.WaitForError("index " + later + " is watched from now on"))
      << watch.out << watch.err;
  WriteFile(Path("later/b.txt"), "heron\n");
  ASSERT_TRUE(watch.WaitForUpdates(1)) << watch.out << watch.err;
  EXPECT_EQ(FoundNameSet(RunIdx({"search", "heron"}).out), std::set<std::string>{"b.txt"});

  // The disk comes back with a file written while it was away.
  WriteFile(Path("unplugged/new.txt"), "ferret\n");
  fs::rename(Path("unplugged"), Path("disk"));
  ASSERT_TRUE(watch.WaitForError("location '" + Path("disk") + "' of index " + disk +
                                 " is there now and watched"))
      << watch.out << watch.err;
  ASSERT_TRUE(watch.WaitForUpdates(2)) << watch.out << watch.err;
  EXPECT_EQ(FoundNameSet(RunIdx({"search", "ferret"}).out), std::set<std::string>{"new.txt"});
  WriteFile(Path("disk/more.txt"), "gecko\n");
  ASSERT_TRUE(watch.WaitForUpdates(3)) << watch.out << watch.err;
  EXPECT_EQ(FoundNameSet(RunIdx({"search", "gecko"}).out), std::set<std::string>{"more.txt"});

  // A deleted index is let go: a change in its folder and one in another
  // index's, written together, update only the other.
  ASSERT_EQ(RunIdx({"delete", later}).status, 0);
  ASSERT_TRUE(watch.WaitForError("index " + later + " is gone; it is no longer watched"))
      << watch.out << watch.err;
  WriteFile(Path("later/c.txt"), "ibex\n");
  WriteFile(Path("tree/c.txt"), "ibex\n");
  ASSERT_TRUE(watch.WaitForUpdates(4)) << watch.out << watch.err;
  EXPECT_NE(watch.out.find("updated index " + tree), std::string::npos) << watch.out;
  EXPECT_EQ(watch.Stop(SIGTERM), 128 + SIGTERM) << watch.err;
  EXPECT_EQ(watch.Updates(), 4u) << watch.out;
  // No update of the deleted index was tried.
  EXPECT_EQ(watch.err.find("idx: ", watch.err.find("is gone")), std::string::npos) << watch.err;
}

TEST_F(IdxWatchTest, ADiskMountedOnALocationOrTakenAwayFromItIsFollowed) {
  const std::string disk = Path("disk");
  fs::create_directories(disk);
  MountedDisk first(disk);
  if (!first.mounted()) {
    GTEST_SKIP() << "this process may not mount a disk";
  }
  WriteFile(Path("disk/a.txt"), "anchor\n");
  const std::string name = CreateIndex("Disk", {"--location", disk});
  WatchRun watch({"--recheck-seconds", "1"});
  ASSERT_TRUE(watch.WaitForError("watching 1 folders of 1 indexes")) << watch.out << watch.err;
  const std::string location = "location '" + disk + "' of index " + name;

  // Taken away: the folder left is watched, and no update empties the index.
  first.TakeAway();
  ASSERT_TRUE(watch.WaitForError(location + " lost the disk mounted there")) << watch.err;
  watch.ReadFor(1500);
  EXPECT_EQ(watch.Updates(), 0u) << watch.out;
  EXPECT_NE(RunIdx({"show", name, "--json"}).out.find("\"files\":1"), std::string::npos);

  // Another disk mounted there is news, and changes on it are seen.
  MountedDisk second(disk);
  ASSERT_TRUE(second.mounted());
  WriteFile(Path("disk/b.txt"), "ferret\n");
  ASSERT_TRUE(watch.WaitForError(location + " is on the disk mounted there now and watched"))
      << watch.err;
  ASSERT_TRUE(watch.WaitForUpdates(1)) << watch.out << watch.err;
  EXPECT_EQ(FoundNameSet(RunIdx({"search", "ferret"}).out), std::set<std::string>{"b.txt"});
  const size_t updates = watch.Updates();
  WriteFile(Path("disk/c.txt"), "gecko\n");
  ASSERT_TRUE(watch.WaitForUpdates(updates + 1)) << watch.out << watch.err;
  EXPECT_EQ(FoundNameSet(RunIdx({"search", "gecko"}).out), std::set<std::string>{"c.txt"});
  EXPECT_EQ(watch.Stop(SIGTERM), 128 + SIGTERM) << watch.err;
}

TEST_F(IdxWatchTest, TheWatchLimitIsSaidAndAnUnknownIndexRefused) {
  for (const char* folder : {"a", "b", "c", "d"}) {
    WriteFile(Path(std::string("tree/") + folder + "/x.txt"), "x\n");
  }
  const std::string name = CreateIndex("Tree", {"--location", Path("tree"), "--subfolders"});
  idxlib_testing::SetVariable("IDXLIB_WATCH_LIMIT", "2");
  WatchRun watch({"--once", name});
  ASSERT_TRUE(watch.WaitForError("watching 2 folders")) << watch.out << watch.err;
  idxlib_testing::SetVariable("IDXLIB_WATCH_LIMIT", nullptr);
  EXPECT_NE(watch.err.find("max_user_watches) is reached"), std::string::npos) << watch.err;
  EXPECT_NE(watch.err.find("index " + name +
                           " is watched only in part and updated every 30 "
                           "minutes instead"),
            std::string::npos)
      << watch.err;
  WriteFile(Path("tree/top.txt"), "ibis\n");
  ASSERT_TRUE(watch.WaitForUpdates(1)) << watch.out << watch.err;
  EXPECT_EQ(watch.Stop(0), 0);

  IdxRun unknown = RunIdx({"watch", "--once", "NOSUCHX"});
  EXPECT_EQ(unknown.status, 4) << unknown.err;
  IdxRun bad = RunIdx({"watch", "--quiet-ms", "fast"});
  EXPECT_EQ(bad.status, 2) << bad.err;
}

}  // namespace
}  // namespace e2e
