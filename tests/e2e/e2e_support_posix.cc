/*
 * Runs idx in ways that need POSIX: with stdout on a given descriptor, as an unprivileged user, or
 * with stderr on a pseudo-terminal. The first goes through RunIdxProcess; the other two start the
 * program themselves, catch its stdout in a temporary file and decode the wait status with
 * StatusOf. TerminalIdx starts idx in its constructor, Drain gathers the terminal's output in
 * terminal_, WaitFor searches that text, and Finish returns it as run.err.
 */
#include "e2e_support_posix.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>


extern char** environ;

namespace e2e {
namespace {

// The pointers lead into `program` and `args`, so both must outlive the result. The null at the
// end is how the exec functions find the end of the list.
std::vector<char*> Argv(const std::string& program, const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  return argv;
}

// A mkstemp/mkdtemp pattern in the system's temporary folder.
std::vector<char> TempPattern(const char* stem) {
  std::string pattern = (std::filesystem::temp_directory_path() / stem).string() + "XXXXXX";
  // The copy includes the terminating zero and is writable, because mkstemp replaces the six X's
  // in place.
  return std::vector<char>(pattern.c_str(), pattern.c_str() + pattern.size() + 1);
}

// An exit with 3 gives 3, and an end by SIGPIPE (13) gives 128 + 13 = 141, as a shell reports it.
int StatusOf(int wait_status) {
  if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
  if (WIFSIGNALED(wait_status)) return 128 + WTERMSIG(wait_status);
  return -1;
}

}  // namespace

IdxRun RunIdxInto(const std::vector<std::string>& args, int stdout_fd) {
  idxlib_testing::ProcessRequest request;
  request.args = args;
  request.stdout_descriptor = stdout_fd;
  idxlib_testing::ProcessResult result = RunIdxProcess(request);
  IdxRun run{result.status, result.out, result.err};
  CheckClean(run);
  return run;
}

uid_t UnprivilegedUser() {
  // 65534 is nobody's id on Linux.
  return geteuid() == 0 ? 65534 : geteuid();
}

IdxRun RunIdxUnprivileged(const std::vector<std::string>& args) {
  const uid_t user = UnprivilegedUser();
  if (user == geteuid()) return RunIdx(args);
  std::vector<char> out_path = TempPattern("idx_e2e_out");
  std::vector<char> err_path = TempPattern("idx_e2e_err");
  int out = mkstemp(out_path.data());
  int err = mkstemp(err_path.data());
  const std::string program = IdxProgram();
  // Built before the fork, so that the child allocates no memory between fork and execve.
  std::vector<char*> argv = Argv(program, args);
  IdxRun run;
  pid_t pid = fork();
  if (pid == 0) {
    int input = open("/dev/null", O_RDONLY);
    // The output files are already open, so the child can write to them after giving up its
    // rights. setuid comes last: once the user has changed, the process may no longer set its
    // groups.
    if (input < 0 || dup2(input, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 ||
        setgroups(0, nullptr) != 0 || setgid(user) != 0 || setuid(user) != 0) {
      // 126 tells a failed preparation from 127, a program that could not be executed. _exit skips
      // the exit handlers and stdio buffers copied from the test program.
      _exit(126);
    }
    execve(program.c_str(), argv.data(), environ);
    _exit(127);
  }
  close(out);
  close(err);
  EXPECT_GT(pid, 0) << "cannot run " << program;
  int wait_status = 0;
  // When the fork failed, run.status keeps its initial -1.
  if (pid > 0 && waitpid(pid, &wait_status, 0) == pid) run.status = StatusOf(wait_status);
  run.out = ReadFile(out_path.data());
  run.err = ReadFile(err_path.data());
  unlink(out_path.data());
  unlink(err_path.data());
  CheckClean(run);
  return run;
}

void MakeOwnedByUnprivilegedUser(const std::string& path) {
  const uid_t user = UnprivilegedUser();
  if (user == geteuid()) return;
  namespace fs = std::filesystem;
  // lchown changes a symbolic link itself and not what it points to, so a link cannot carry the
  // change outside the tree.
  ASSERT_EQ(lchown(path.c_str(), user, user), 0) << path;
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(path, error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    ASSERT_EQ(lchown(it->path().c_str(), user, user), 0) << it->path();
  }
}

TerminalIdx::TerminalIdx(const std::vector<std::string>& args) {
  master_ = posix_openpt(O_RDWR | O_NOCTTY);
  EXPECT_GE(master_, 0);
  // Returning here leaves pid_ at -1, so Signal and the waiting loop in Finish do nothing.
  if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
  const char* slave = ptsname(master_);
  std::vector<char> out_path = TempPattern("idx_e2e_ttyout");
  int out = mkstemp(out_path.data());
  out_path_ = out_path.data();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out, 1);
  // O_NOCTTY keeps the terminal from becoming idx's controlling terminal; it serves only as
  // stderr.
  posix_spawn_file_actions_addopen(&actions, 2, slave, O_RDWR | O_NOCTTY, 0);
  const std::string program = IdxProgram();
  std::vector<char*> argv = Argv(program, args);
  // posix_spawn returns the error number itself, and 0 on success.
  EXPECT_EQ(posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  close(out);
}

TerminalIdx::~TerminalIdx() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (master_ >= 0) close(master_);
  if (!out_path_.empty()) unlink(out_path_.c_str());
}

// Waits at most timeout_ms and appends one read of up to 4096 bytes. A timeout or a failed read
// adds nothing.
void TerminalIdx::Drain(int timeout_ms) {
  struct pollfd ready = {master_, POLLIN, 0};
  if (poll(&ready, 1, timeout_ms) <= 0) return;
  char buffer[4096];
  ssize_t got = read(master_, buffer, sizeof(buffer));
  if (got > 0) terminal_.append(buffer, static_cast<size_t>(got));
}

bool TerminalIdx::WaitFor(const std::string& text, int seconds) {
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  // The search covers everything gathered so far, so text that arrived before this call counts
  // too.
  while (terminal_.find(text) == std::string::npos) {
    if (std::chrono::steady_clock::now() > end || pid_ <= 0) return false;
    if (waitpid(pid_, nullptr, WNOHANG) != 0) return terminal_.find(text) != std::string::npos;
    Drain(50);
  }
  return true;
}

void TerminalIdx::Signal(int number) {
  // The guard matters: kill with -1 would signal every process the caller is allowed to signal.
  if (pid_ > 0) kill(pid_, number);
}

IdxRun TerminalIdx::Finish() {
  IdxRun run;
  int wait_status = 0;
  // The terminal is drained while waiting, so idx never blocks writing it.
  while (pid_ > 0) {
    pid_t done = waitpid(pid_, &wait_status, WNOHANG);
    if (done == pid_) {
      run.status = StatusOf(wait_status);
      // Once reaped, the id may be given to another process; -1 keeps the destructor from killing
      // that one.
      pid_ = -1;
      break;
    }
    Drain(50);
  }
  // What idx wrote just before it ended may still be waiting in the terminal.
  Drain(0);
  run.out = ReadFile(out_path_);
  run.err = terminal_;
  CheckClean(run);
  return run;
}

}  // namespace e2e
