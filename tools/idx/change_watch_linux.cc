/*
 * Watches folders through one inotify descriptor and turns its events into Change records. Open
 * makes the descriptor and has to succeed before Add or AddTree can place a watch. Two maps, from
 * watch descriptor to path and from path to descriptor, are filled by Add and used by Wait to tell
 * which folder an event belongs to. Wait also drops entries as folders go away, so the folder
 * count can shrink during a wait. New subfolders are only reported, and the caller has to add
 * them.
 */
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <unordered_map>

#include "change_watch.h"
#include "interrupt.h"

namespace idx {
namespace {

// IN_ONLYDIR and IN_DONT_FOLLOW are no events: they make inotify_add_watch fail on a file or a
// link, which Add reports as kFailed.
constexpr uint32_t kFolderMask = IN_CREATE | IN_DELETE | IN_MODIFY | IN_CLOSE_WRITE |
                                 IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF |
                                 IN_ONLYDIR | IN_DONT_FOLLOW;

// The root has its slash already: "/" and "etc" give "/etc", while "/home" and "a" give "/home/a".
std::string Join(const std::string& folder, const char* name) {
  return folder == "/" ? std::string("/") + name : folder + "/" + name;
}

// True when the entry `name` of the open folder is a folder itself, read
// without following a link.
bool IsSubfolder(DIR* folder, const dirent* entry) {
  if (entry->d_type == DT_DIR) return true;
  // Some file systems leave the type unknown; only then is a stat spent on the entry.
  if (entry->d_type != DT_UNKNOWN) return false;
  struct stat info;
  return fstatat(dirfd(folder), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
         S_ISDIR(info.st_mode);
}

}  // namespace

// One inotify descriptor; a watch per folder, known by descriptor and path.
struct ChangeWatch::State {
  ~State() {
    // Closing the descriptor ends all its watches, so none is removed singly.
    if (fd >= 0) close(fd);
  }
  void Forget(int descriptor);
  int fd = -1;
  std::unordered_map<int, std::string> by_descriptor;
  std::map<std::string, int> by_path;
};

ChangeWatch::ChangeWatch() : state_(new State) {}

ChangeWatch::~ChangeWatch() = default;

size_t ChangeWatch::folders() const { return state_->by_descriptor.size(); }

bool ChangeWatch::Open(std::string* error) {
  // Without IN_NONBLOCK the read loop in Wait would hang once the queue is empty.
  state_->fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (state_->fd >= 0) return true;
  *error = errno == EMFILE ? std::string(
                                 "the system's limit of inotify instances "
                                 "(/proc/sys/fs/inotify/max_user_instances) is reached")
                           : std::string("inotify cannot be started: ") + std::strerror(errno);
  return false;
}

ChangeWatch::AddResult ChangeWatch::Add(const std::string& path) {
  // A path already watched takes no new place, so it passes even at the limit. With a limit of 2
  // and two folders watched, adding one of them again succeeds and a third gives kLimitReached.
  if (state_->by_path.count(path) == 0 && state_->by_descriptor.size() >= folder_limit_) {
    return AddResult::kLimitReached;
  }
  const int descriptor = inotify_add_watch(state_->fd, path.c_str(), kFolderMask);
  // ENOSPC is how inotify reports that the user's watch limit is reached.
  if (descriptor < 0) return errno == ENOSPC ? AddResult::kLimitReached : AddResult::kFailed;
  // The same folder reached twice (two indexes, or a path renamed) keeps
  // one descriptor; it is known under its latest path.
  auto known = state_->by_descriptor.find(descriptor);
  if (known != state_->by_descriptor.end() && known->second != path) {
    state_->by_path.erase(known->second);
  }
  state_->by_descriptor[descriptor] = path;
  state_->by_path[path] = descriptor;
  return AddResult::kAdded;
}

ChangeWatch::AddResult ChangeWatch::AddTree(const std::string& path, bool subfolders,
                                            const std::function<bool(const std::string&)>& wanted) {
  AddResult first = Add(path);
  if (first != AddResult::kAdded || !subfolders) return first;
  std::vector<std::string> pending = {path};
  while (!pending.empty()) {
    const std::string folder = pending.back();
    pending.pop_back();
    // The folder is watched before it is listed, so a subfolder made in between is either in the
    // listing or comes as an event, perhaps both.
    DIR* listing = opendir(folder.c_str());
    if (listing == nullptr) continue;
    while (const dirent* entry = readdir(listing)) {
      if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
      if (!IsSubfolder(listing, entry)) continue;
      const std::string child = Join(folder, entry->d_name);
      // A refused folder is never listed, which leaves out everything below it too.
      if (!wanted(child)) continue;
      const AddResult added = Add(child);
      if (added == AddResult::kLimitReached) {
        // The watches placed so far stay in force.
        closedir(listing);
        return added;
      }
      if (added == AddResult::kAdded) pending.push_back(child);
    }
    closedir(listing);
  }
  return AddResult::kAdded;
}

void ChangeWatch::RemoveTree(const std::string& path) {
  auto it = state_->by_path.lower_bound(path);
  while (it != state_->by_path.end() &&
         (it->first == path || (it->first.compare(0, path.size(), path) == 0 &&
                                it->first.size() > path.size() && it->first[path.size()] == '/'))) {
    // The system answers a removal with IN_IGNORED; as the descriptor is unknown by then, Wait
    // passes over that event.
    inotify_rm_watch(state_->fd, it->second);
    state_->by_descriptor.erase(it->second);
    it = state_->by_path.erase(it);
  }
}

// Called on IN_IGNORED, when the system has already dropped the watch, so no inotify_rm_watch is
// needed. The path is erased first because its text lives in the by_descriptor entry.
void ChangeWatch::State::Forget(int descriptor) {
  auto known = by_descriptor.find(descriptor);
  if (known == by_descriptor.end()) return;
  by_path.erase(known->second);
  by_descriptor.erase(known);
}

int ChangeWatch::Wait(int timeout_ms, std::vector<Change>* changes) {
  sigset_t held, before;
  sigemptyset(&held);
  sigaddset(&held, SIGINT);
  sigaddset(&held, SIGTERM);
  // The signals are held before the check and let through only inside ppoll, which swaps the mask
  // and waits in one step. One that arrives after the check thus stays pending and ends ppoll at
  // once.
  sigprocmask(SIG_BLOCK, &held, &before);
  if (Interrupted()) {
    sigprocmask(SIG_SETMASK, &before, nullptr);
    return -1;
  }
  struct pollfd poll_fd = {state_->fd, POLLIN, 0};
  // 1500 ms becomes 1 s and 500000000 ns.
  struct timespec timeout = {timeout_ms / 1000, (timeout_ms % 1000) * 1000000L};
  sigset_t during = before;
  sigdelset(&during, SIGINT);
  sigdelset(&during, SIGTERM);
  const int ready = ppoll(&poll_fd, 1, timeout_ms < 0 ? nullptr : &timeout, &during);
  sigprocmask(SIG_SETMASK, &before, nullptr);
  if (ready < 0) return -1;
  if (ready == 0) return 0;
  // At most this many reads per wait, so that a stream of changes that
  // never pauses cannot grow *changes without end.
  constexpr int kReadsPerWait = 16;
  alignas(struct inotify_event) char buffer[64 * 1024];
  for (int reads = 0; reads < kReadsPerWait; ++reads) {
    const ssize_t got = read(state_->fd, buffer, sizeof(buffer));
    if (got < 0 && errno == EINTR) continue;
    // An empty queue ends the loop here with EAGAIN.
    if (got <= 0) break;
    for (ssize_t at = 0; at < got;) {
      const auto* event = reinterpret_cast<const struct inotify_event*>(buffer + at);
      // The length counts the NUL padding after the name, so this lands on the next event.
      at += static_cast<ssize_t>(sizeof(struct inotify_event) + event->len);
      // An overflow event carries descriptor -1, so it must be caught before the lookup.
      if (event->mask & IN_Q_OVERFLOW) {
        changes->push_back(Change{Change::kLost, std::string(), std::string()});
        continue;
      }
      auto known = state_->by_descriptor.find(event->wd);
      if (known == state_->by_descriptor.end()) continue;
      // A copy, since RemoveTree and Forget erase the map entry that holds the text.
      const std::string folder = known->second;
      if (event->mask & IN_IGNORED) {
        state_->Forget(event->wd);
        continue;
      }
      if (event->mask & IN_UNMOUNT) {
        changes->push_back(Change{Change::kUnmounted, folder, std::string()});
        continue;
      }
      if (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF)) {
        // The folder itself went: it is reported as gone from its parent.
        const size_t slash = folder.rfind('/');
        // "/a/b" gives the parent "/a" and the name "b"; "/a" gives "/" and "a".
        const std::string parent = slash == 0 ? "/" : folder.substr(0, slash);
        changes->push_back(Change{Change::kFolderGone, parent, folder.substr(slash + 1)});
        // A renamed folder keeps its inotify watch, which would go on reporting under the old
        // path.
        RemoveTree(folder);
        continue;
      }
      if (event->len == 0) continue;
      const std::string name = event->name;
      Change::Kind kind = Change::kEntry;
      if (event->mask & IN_ISDIR) {
        if (event->mask & (IN_CREATE | IN_MOVED_TO))
          kind = Change::kFolderAdded;
        else if (event->mask & (IN_DELETE | IN_MOVED_FROM))
          kind = Change::kFolderGone;
        else
          continue;
      }
      changes->push_back(Change{kind, folder, name});
    }
  }
  // Events that were all passed over give 0 before the time is up.
  return changes->empty() ? 0 : 1;
}

long ChangeWatch::WatchLimit() {
  std::FILE* file = std::fopen("/proc/sys/fs/inotify/max_user_watches", "r");
  if (file == nullptr) return -1;
  long limit = -1;
  if (std::fscanf(file, "%ld", &limit) != 1) limit = -1;
  std::fclose(file);
  return limit;
}

unsigned long long ChangeWatch::DiskOf(const std::string& path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return 0;
  // Plus one: no disk is then 0.
  return static_cast<unsigned long long>(info.st_dev) + 1;
}

}  // namespace idx
