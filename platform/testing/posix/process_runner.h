// A program run as a separate process for a test, POSIX side: its input
// from the null device, its output and errors captured, its exit status
// (128 + the signal when a signal ended it), a time limit, variables added
// to the environment it inherits, and a working folder. The same interface
// as the Windows side's process_runner.h. Header only; safe to call from
// several threads at once.
#ifndef IDXLIB_TESTING_PROCESS_RUNNER_H_
#define IDXLIB_TESTING_PROCESS_RUNNER_H_

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "process_request.h"

extern char** environ;

namespace idxlib_testing {

namespace process_detail {

// A fresh file that the child writes and the caller reads back; its name
// is gone at once, the open descriptor keeps it.
inline int CaptureFile() {
  std::string pattern = (std::filesystem::temp_directory_path() / "run_XXXXXX").string();
  std::vector<char> path(pattern.begin(), pattern.end());
  path.push_back('\0');
  int file = mkostemp(path.data(), O_CLOEXEC);
  if (file >= 0) unlink(path.data());
  return file;
}

inline std::string ReadBack(int file) {
  std::string text;
  char buffer[65536];
  ssize_t got = 0;
  off_t at = 0;
  while ((got = pread(file, buffer, sizeof(buffer), at)) > 0) {
    text.append(buffer, static_cast<size_t>(got));
    at += got;
  }
  return text;
}

// The caller's environment with `added` set on top.
inline std::vector<std::string> Environment(const std::vector<std::string>& added) {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) entries.emplace_back(*entry);
  for (const std::string& entry : added) {
    const std::string name = entry.substr(0, entry.find('=') + 1);
    for (auto it = entries.begin(); it != entries.end();) {
      it = it->compare(0, name.size(), name) == 0 ? entries.erase(it) : it + 1;
    }
    entries.push_back(entry);
  }
  return entries;
}

inline int StatusOf(int wait_status) {
  if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
  if (WIFSIGNALED(wait_status)) return 128 + WTERMSIG(wait_status);
  return -1;
}

}  // namespace process_detail

// Runs `request` and waits for its end (or its time limit).
inline ProcessResult RunProcess(const ProcessRequest& request) {
  using namespace process_detail;
  ProcessResult result;
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(request.program.c_str()));
  for (const std::string& arg : request.args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> entries;
  std::vector<char*> envp;
  if (!request.environment.empty()) {
    entries = Environment(request.environment);
    for (std::string& entry : entries) envp.push_back(&entry[0]);
    envp.push_back(nullptr);
  }

  const int out = CaptureFile();
  const int err = CaptureFile();
  pid_t pid = -1;
  if (out < 0 || err < 0) {
    result.why = std::string("making the output files failed: ") + std::strerror(errno);
  } else {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, request.stdout_descriptor >= 0 ? request.stdout_descriptor : out, 1);
    posix_spawn_file_actions_adddup2(&actions, err, 2);
    if (!request.folder.empty()) {
      posix_spawn_file_actions_addchdir_np(&actions, request.folder.c_str());
    }
    const int spawned = posix_spawn(&pid, request.program.c_str(), &actions, nullptr, argv.data(),
                                    envp.empty() ? environ : envp.data());
    posix_spawn_file_actions_destroy(&actions);
    result.started = spawned == 0;
    if (!result.started) result.why = std::string("posix_spawn failed: ") + std::strerror(spawned);
  }
  if (result.started) {
    int wait_status = 0;
    if (request.time_limit_seconds <= 0) {
      while (waitpid(pid, &wait_status, 0) < 0 && errno == EINTR) {
      }
    } else {
      const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(request.time_limit_seconds);
      while (waitpid(pid, &wait_status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > end) {
          result.timed_out = true;
          kill(pid, SIGKILL);
          waitpid(pid, &wait_status, 0);
          break;
        }
        usleep(2000);
      }
    }
    result.status = StatusOf(wait_status);
    result.out = ReadBack(out);
    result.err = ReadBack(err);
  }
  for (int file : {out, err}) {
    if (file >= 0) close(file);
  }
  return result;
}

}  // namespace idxlib_testing

#endif  // IDXLIB_TESTING_PROCESS_RUNNER_H_
