// The POSIX worker: posix_spawn with one end of a socket pair as the child's
// standard input and output. Sends use MSG_NOSIGNAL, so that a worker that
// died leaves an error here and no SIGPIPE in the host.
#include <dlfcn.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "worker_process.h"

extern char** environ;

namespace dtss {
namespace {

// The longest single poll, so that a silent worker does not keep keepGoing from being asked.
constexpr int kPollSliceMs = 50;

// Owns the child and the host's end of the stream. Write() and Read() share Wait() for readiness
// and the deadline, and move bytes without blocking.
class PosixWorkerProcess : public WorkerProcess {
 public:
  PosixWorkerProcess(pid_t pid, int stream) : pid_(pid), stream_(stream) {}
  // SIGKILL cannot be caught, so the wait ends even for a hung worker. Reaping keeps a zombie from
  // staying behind, and a signal that interrupts waitpid only repeats it.
  ~PosixWorkerProcess() override {
    close(stream_);
    kill(pid_, SIGKILL);
    while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
  }

  bool Write(const char* data, size_t size, WorkerDeadline deadline,
             const std::function<bool()>& keepGoing, std::string* why) override {
    while (size > 0) {
      if (!Wait(POLLOUT, deadline, keepGoing, why)) return false;
      // One call may take only part: if 60 of 100 bytes go, the next round waits again and sends
      // the other 40. MSG_DONTWAIT keeps a full buffer from blocking past the deadline.
      ssize_t n = send(stream_, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
      if (n <= 0) {
        *why = "the worker ended";
        return false;
      }
      data += n;
      size -= static_cast<size_t>(n);
    }
    return true;
  }

  bool Read(char* data, size_t size, WorkerDeadline deadline,
            const std::function<bool()>& keepGoing, std::string* why) override {
    while (size > 0) {
      if (!Wait(POLLIN, deadline, keepGoing, why)) return false;
      ssize_t n = recv(stream_, data, size, MSG_DONTWAIT);
      if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
      // Zero means that the other end closed the stream, here before all `size` bytes came.
      if (n <= 0) {
        *why = "the worker ended";
        return false;
      }
      data += n;
      size -= static_cast<size_t>(n);
    }
    return true;
  }

 private:
  // Until the stream is ready for `events` (or has hung up).
  bool Wait(short events, WorkerDeadline deadline, const std::function<bool()>& keepGoing,
            std::string* why) {
    for (;;) {
      // Rounds toward zero, so less than a millisecond left counts as expired. poll never gets a
      // negative timeout, which would wait without limit.
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                      deadline - std::chrono::steady_clock::now())
                      .count();
      if (left <= 0) {
        *why = "the worker took too long";
        return false;
      }
      pollfd ready{stream_, events, 0};
      int rc = poll(&ready, 1, left < kPollSliceMs ? static_cast<int>(left) : kPollSliceMs);
      // A hang-up or an error also counts as ready; the send or recv that follows finds it.
      if (rc > 0) return true;
      if (rc < 0 && errno != EINTR) {
        *why = std::string("cannot wait for the worker: ") + std::strerror(errno);
        return false;
      }
      // Reached after an empty slice or an interrupted poll, not while the stream keeps being
      // ready.
      if (keepGoing && !keepGoing()) {
        *why = "stopped";
        return false;
      }
    }
  }

  pid_t pid_;
  int stream_;
};

}  // namespace

std::unique_ptr<WorkerProcess> WorkerProcess::Start(const std::string& program,
                                                    const std::vector<std::string>& arguments,
                                                    std::string* why) {
  int ends[2];
  // Close-on-exec keeps both original descriptors out of the started program; the copies made by
  // dup2 below do not carry the flag.
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
    *why = std::string("cannot make the worker's stream: ") + std::strerror(errno);
    return nullptr;
  }
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_adddup2(&files, ends[1], 0);
  posix_spawn_file_actions_adddup2(&files, ends[1], 1);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // A started program inherits blocked and ignored signals, so the host's settings are undone:
  // nothing blocked, and these three back to their default action.
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGTERM);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  // Group 0 makes the child the leader of a new group. This and the signal settings take effect
  // only through the flags below.
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
  pid_t pid = 0;
  int rc = posix_spawn(&pid, program.c_str(), &files, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&files);
  // Were this copy kept open, the host would never see the end of the stream when the worker dies.
  close(ends[1]);
  // posix_spawn returns the error number itself, so the message uses rc and not errno.
  if (rc != 0) {
    close(ends[0]);
    *why = "cannot start " + program + ": " + std::strerror(rc);
    return nullptr;
  }
  return std::make_unique<PosixWorkerProcess>(pid, ends[0]);
}

// Looks up the module that holds this very function, so an engine in a shared library finds the
// library's folder, not the host program's.
std::string WorkerProgramPath() {
  Dl_info module;
  if (dladdr(reinterpret_cast<void*>(&WorkerProgramPath), &module) == 0 ||
      module.dli_fname == nullptr) {
    return std::string();
  }
  std::string path = module.dli_fname;
  size_t slash = path.rfind('/');
  // The slash is kept: "/usr/lib/x.so" leads to "/usr/lib/dtss-extract". A module name without a
  // slash gives the bare program name.
  path = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  return path + "dtss-extract";
}

}  // namespace dtss
