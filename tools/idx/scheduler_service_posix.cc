/*
 * Finds the user's unit folder and systemctl from the environment, and runs systemctl as a child
 * process whose stdout comes back through a pipe. An empty string means that a place or program is
 * not to be had, and callers must test for it.
 */
#include "scheduler_service.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "scheduler_timer.h"

namespace idx {
namespace {

bool IsFolder(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

}  // namespace

std::string UserUnitFolder() {
  const std::string config = Environment("XDG_CONFIG_HOME");
  // A relative XDG_CONFIG_HOME is passed over, as the XDG base directory rules ask.
  if (!config.empty() && config[0] == '/') return config + "/systemd/user";
  const std::string home = Environment("HOME");
  if (home.empty()) return std::string();
  return home + "/.config/systemd/user";
}

std::string SystemctlProgram() {
  // Tested for being set, not for having text: set but empty means that no manager runs.
  if (std::getenv("IDXLIB_SYSTEMCTL") != nullptr) return Environment("IDXLIB_SYSTEMCTL");
  // systemd runs the system (it makes /run/systemd/system) and a manager of
  // the user's own (its folder in the user's runtime folder).
  const std::string runtime = Environment("XDG_RUNTIME_DIR");
  if (!IsFolder("/run/systemd/system") || runtime.empty() || !IsFolder(runtime + "/systemd")) {
    return std::string();
  }
  return "systemctl";
}

int RunSystemctl(const std::string& program, const std::vector<std::string>& args,
                 std::string* output) {
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) return -1;
  std::vector<std::string> words = {program, "--user"};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // These pointers reach into `words`, which must not change until execvp has used them.
  for (std::string& word : words) argv.push_back(&word[0]);
  argv.push_back(nullptr);
  const pid_t child = fork();
  if (child < 0) {
    close(pipe_ends[0]);
    close(pipe_ends[1]);
    return -1;
  }
  if (child == 0) {
    dup2(pipe_ends[1], STDOUT_FILENO);
    close(pipe_ends[0]);
    close(pipe_ends[1]);
    execvp(argv[0], argv.data());
    // _exit skips the exit handlers and stdio buffers copied from the parent, which would
    // otherwise write pending output twice.
    _exit(127);
  }
  // Without this the parent would hold a write end itself, and read would never see the end of the
  // output.
  close(pipe_ends[1]);
  output->clear();
  char buffer[4096];
  for (;;) {
    const ssize_t got = read(pipe_ends[0], buffer, sizeof(buffer));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    output->append(buffer, static_cast<size_t>(got));
  }
  close(pipe_ends[0]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  // 127 is what the child exits with when execvp fails, so it counts as not run; so does death by
  // a signal.
  if (!WIFEXITED(status) || WEXITSTATUS(status) == 127) return -1;
  return WEXITSTATUS(status);
}

bool HasCron() { return true; }

std::string ProgramPath() {
  std::string path(4096, '\0');
  const ssize_t length = readlink("/proc/self/exe", &path[0], path.size());
  // readlink cuts a long path without saying so, so a completely filled buffer counts as failure.
  if (length <= 0 || static_cast<size_t>(length) >= path.size()) return std::string();
  path.resize(static_cast<size_t>(length));
  return path;
}

}  // namespace idx
