#include "e2e_support.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

extern char** environ;

namespace e2e {
namespace {

std::vector<char*> Argv(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(IDX_BINARY));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  return argv;
}

// A mkstemp/mkdtemp pattern in the system's temporary folder.
std::vector<char> TempPattern(const char* stem) {
  std::string pattern = (std::filesystem::temp_directory_path() / stem).string() + "XXXXXX";
  return std::vector<char>(pattern.c_str(), pattern.c_str() + pattern.size() + 1);
}

int StatusOf(int wait_status) {
  if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
  if (WIFSIGNALED(wait_status)) return 128 + WTERMSIG(wait_status);
  return -1;
}

// A sanitizer report in the output of idx fails the test whatever the
// exit status says (a sanitizer's own exit status could pass for one of
// idx's).
void CheckClean(const IdxRun& run) {
  EXPECT_EQ(run.err.find("Sanitizer"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("runtime error"), std::string::npos) << run.err;
}

void MakeParents(const std::string& path) {
  for (size_t slash = path.find('/', 1); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    mkdir(path.substr(0, slash).c_str(), 0777);
  }
}

}  // namespace

void WriteFile(const std::string& path, const std::string& content) {
  MakeParents(path);
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << content;
  ASSERT_TRUE(file.good()) << path;
}

void WriteGzipFile(const std::string& path, const std::string& content) {
  MakeParents(path);
  gzFile file = gzopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr) << path;
  ASSERT_EQ(gzwrite(file, content.data(), static_cast<unsigned>(content.size())),
            static_cast<int>(content.size()));
  ASSERT_EQ(gzclose(file), Z_OK);
}

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

namespace {

// Waits for `pid`; with `hang_seconds` above 0 kills it when it lasts
// longer and returns kHung.
int WaitForIdx(pid_t pid, int hang_seconds) {
  int wait_status = 0;
  if (hang_seconds <= 0) {
    waitpid(pid, &wait_status, 0);
    return StatusOf(wait_status);
  }
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(hang_seconds);
  while (waitpid(pid, &wait_status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > end) {
      kill(pid, SIGKILL);
      waitpid(pid, &wait_status, 0);
      return kHung;
    }
    usleep(2000);
  }
  return StatusOf(wait_status);
}

// Runs idx with `args`, stdout to `stdout_fd` when 0 or more, as user
// `user` when that is not the caller; `hang_seconds` as for RunIdx.
IdxRun RunIdxAs(uid_t user, const std::vector<std::string>& args, int stdout_fd,
                int hang_seconds) {
  std::vector<char> out_path = TempPattern("idx_e2e_out");
  std::vector<char> err_path = TempPattern("idx_e2e_err");
  int out = mkstemp(out_path.data());
  int err = mkstemp(err_path.data());
  IdxRun run;
  std::vector<char*> argv = Argv(args);
  pid_t pid = -1;
  int spawned = 0;
  if (user == geteuid()) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, stdout_fd >= 0 ? stdout_fd : out, 1);
    posix_spawn_file_actions_adddup2(&actions, err, 2);
    spawned = posix_spawn(&pid, IDX_BINARY, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
  } else {
    pid = fork();
    if (pid == 0) {
      int input = open("/dev/null", O_RDONLY);
      if (input < 0 || dup2(input, 0) < 0 || dup2(stdout_fd >= 0 ? stdout_fd : out, 1) < 0 ||
          dup2(err, 2) < 0 || setgroups(0, nullptr) != 0 || setgid(user) != 0 ||
          setuid(user) != 0) {
        _exit(126);
      }
      execve(IDX_BINARY, argv.data(), environ);
      _exit(127);
    }
    spawned = pid > 0 ? 0 : errno;
  }
  close(out);
  close(err);
  EXPECT_EQ(spawned, 0) << "cannot run " << IDX_BINARY;
  if (spawned == 0) run.status = WaitForIdx(pid, hang_seconds);
  run.out = ReadFile(out_path.data());
  run.err = ReadFile(err_path.data());
  unlink(out_path.data());
  unlink(err_path.data());
  CheckClean(run);
  return run;
}

}  // namespace

IdxRun RunIdx(const std::vector<std::string>& args, int stdout_fd, int hang_seconds) {
  return RunIdxAs(geteuid(), args, stdout_fd, hang_seconds);
}

uid_t UnprivilegedUser() {
  // 65534 is nobody's id on Linux.
  return geteuid() == 0 ? 65534 : geteuid();
}

IdxRun RunIdxUnprivileged(const std::vector<std::string>& args) {
  return RunIdxAs(UnprivilegedUser(), args, -1, 0);
}

void MakeOwnedByUnprivilegedUser(const std::string& path) {
  const uid_t user = UnprivilegedUser();
  if (user == geteuid()) return;
  namespace fs = std::filesystem;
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
  if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
  const char* slave = ptsname(master_);
  std::vector<char> out_path = TempPattern("idx_e2e_ttyout");
  int out = mkstemp(out_path.data());
  out_path_ = out_path.data();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out, 1);
  posix_spawn_file_actions_addopen(&actions, 2, slave, O_RDWR | O_NOCTTY, 0);
  std::vector<char*> argv = Argv(args);
  EXPECT_EQ(posix_spawn(&pid_, IDX_BINARY, &actions, nullptr, argv.data(), environ), 0);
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

void TerminalIdx::Drain(int timeout_ms) {
  struct pollfd ready = {master_, POLLIN, 0};
  if (poll(&ready, 1, timeout_ms) <= 0) return;
  char buffer[4096];
  ssize_t got = read(master_, buffer, sizeof(buffer));
  if (got > 0) terminal_.append(buffer, static_cast<size_t>(got));
}

bool TerminalIdx::WaitFor(const std::string& text, int seconds) {
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (terminal_.find(text) == std::string::npos) {
    if (std::chrono::steady_clock::now() > end || pid_ <= 0) return false;
    if (waitpid(pid_, nullptr, WNOHANG) != 0) return terminal_.find(text) != std::string::npos;
    Drain(50);
  }
  return true;
}

void TerminalIdx::Signal(int number) {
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
      pid_ = -1;
      break;
    }
    Drain(50);
  }
  Drain(0);
  run.out = ReadFile(out_path_);
  run.err = terminal_;
  CheckClean(run);
  return run;
}

void IdxTest::SetUp() {
  std::vector<char> folder = TempPattern("idx_e2e_");
  ASSERT_NE(mkdtemp(folder.data()), nullptr);
  root_ = folder.data();
  setenv("IDXLIB_REGISTRY", Path("registry.db").c_str(), 1);
  setenv("XDG_DATA_HOME", Path("data").c_str(), 1);
  setenv("XDG_CONFIG_HOME", Path("config").c_str(), 1);
  IdxRun run = RunIdx({"basedir", Path("base")});
  ASSERT_EQ(run.status, 0) << run.err;
}

void IdxTest::TearDown() {
  // A failed test leaves its folder behind to be looked at.
  if (root_.empty() || HasFailure()) return;
  std::error_code error;
  std::filesystem::remove_all(root_, error);
  if (error) std::fprintf(stderr, "cannot remove %s: %s\n", root_.c_str(), error.message().c_str());
}

std::string IdxTest::CreateIndex(const std::string& description,
                                 const std::vector<std::string>& args) {
  std::vector<std::string> all = {"create", description};
  all.insert(all.end(), args.begin(), args.end());
  IdxRun run = RunIdx(all);
  EXPECT_EQ(run.status, 0) << run.err;
  // "created index NAME '...'"
  std::istringstream words(run.out);
  std::string created, index, name;
  words >> created >> index >> name;
  EXPECT_EQ(created, "created") << run.out;
  return name;
}

std::vector<std::string> FoundNames(const std::string& out) {
  std::vector<std::string> names;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    long hits = 0;
    std::string path;
    if (!(fields >> hits >> path) || path.empty() || path[0] != '/') continue;
    names.push_back(path.substr(path.rfind('/') + 1));
  }
  return names;
}

std::set<std::string> FoundNameSet(const std::string& out) {
  const std::vector<std::string> names = FoundNames(out);
  return std::set<std::string>(names.begin(), names.end());
}

std::string ShownDefinition(const std::string& show_json) {
  static const std::regex figures(",\"files\":(null|[0-9]+),\"size_bytes\":[0-9]+");
  return std::regex_replace(show_json, figures, "");
}

}  // namespace e2e
