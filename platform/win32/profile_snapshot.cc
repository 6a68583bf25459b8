// Profile snapshots and the cache that keeps them. See profile_snapshot.h.

#include "profile_snapshot.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <mutex>
#include <thread>
#include <utility>

namespace win32 {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

std::string_view Unquote(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

// Files larger than this are read line by line instead of held.
constexpr off_t kLargestSnapshot = off_t{1} << 20;
// Files the cache keeps at most; the one used longest ago goes first.
constexpr size_t kMostSnapshots = 8;

struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  struct timespec modified {};
  struct timespec changed {};
};

FileIdentity IdentityOf(const struct stat& info) {
  FileIdentity identity;
  identity.device = info.st_dev;
  identity.inode = info.st_ino;
  identity.size = info.st_size;
  identity.modified = info.st_mtim;
  identity.changed = info.st_ctim;
  return identity;
}

bool SameTime(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool SameState(const FileIdentity& a, const FileIdentity& b) {
  return a.device == b.device && a.inode == b.inode && a.size == b.size &&
         SameTime(a.modified, b.modified) && SameTime(a.changed, b.changed);
}

int64_t Nanoseconds(const struct timespec& time) {
  return static_cast<int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec;
}

// True when a change made after `read_start` is sure to give the file other
// times than `identity` holds. File times come from a clock that may lag
// the real one by a tick, and some file systems keep whole seconds (or two)
// only: those show no nanoseconds and get a wider margin.
bool IsSettled(const FileIdentity& identity, const struct timespec& read_start) {
  const bool whole_seconds = identity.modified.tv_nsec == 0 && identity.changed.tv_nsec == 0;
  const int64_t margin = whole_seconds ? int64_t{3000000000} : int64_t{100000000};
  const int64_t limit = Nanoseconds(read_start) - margin;
  return Nanoseconds(identity.modified) < limit && Nanoseconds(identity.changed) < limit;
}

// Reads the whole of an open file of `expected` bytes; false when it could
// not be read or holds another number of bytes.
bool ReadWhole(int fd, off_t expected, std::string* bytes) {
  bytes->resize(static_cast<size_t>(expected) + 1);
  size_t done = 0;
  while (done < bytes->size()) {
    ssize_t got = read(fd, &(*bytes)[done], bytes->size() - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) break;
    done += static_cast<size_t>(got);
  }
  bytes->resize(done);
  return done == static_cast<size_t>(expected);
}

std::shared_ptr<ProfileSnapshot> Parse(std::string bytes) {
  auto snapshot = std::make_shared<ProfileSnapshot>();
  snapshot->bytes = std::move(bytes);
  std::string_view rest = snapshot->bytes;
  bool first = true;
  while (!rest.empty()) {
    size_t end = rest.find('\n');
    std::string_view raw = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    ProfileLine line = ParseProfileLine(CleanProfileLine(raw, first));
    first = false;
    if (line.kind != ProfileLineKind::kOther) snapshot->lines.push_back(line);
  }
  return snapshot;
}

// kStream: too large to hold, or its size changed while it was read.
enum class ReadResult { kRead, kNoLines, kStream };

// Reads and parses the file; *settled tells whether this state may be kept.
ReadResult ReadSnapshot(const char* path, std::shared_ptr<const ProfileSnapshot>* snapshot,
                        FileIdentity* identity, bool* settled) {
  struct timespec read_start {};
  clock_gettime(CLOCK_REALTIME, &read_start);
  // Only regular files are read: a FIFO or a device could block or never end.
  int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return ReadResult::kNoLines;
  struct stat before;
  if (fstat(fd, &before) != 0 || !S_ISREG(before.st_mode)) {
    close(fd);
    return ReadResult::kNoLines;
  }
  std::string bytes;
  if (before.st_size > kLargestSnapshot || !ReadWhole(fd, before.st_size, &bytes)) {
    close(fd);
    return ReadResult::kStream;
  }
  struct stat after;
  bool unchanged = fstat(fd, &after) == 0 && SameState(IdentityOf(before), IdentityOf(after));
  close(fd);
  // A file rewritten in place while it was read is still answered from
  // what was read (as a reader line by line would), but not kept.
  *identity = IdentityOf(before);
  *settled = unchanged && IsSettled(*identity, read_start);
  *snapshot = Parse(std::move(bytes));
  return ReadResult::kRead;
}

struct CachedSnapshot {
  FileIdentity identity;
  std::shared_ptr<const ProfileSnapshot> snapshot;
  uint64_t last_use = 0;
};

class SnapshotCache {
 public:
  std::shared_ptr<const ProfileSnapshot> Find(const FileIdentity& identity) {
    std::lock_guard<std::mutex> hold(mutex_);
    for (CachedSnapshot& entry : entries_) {
      if (entry.identity.device == identity.device && entry.identity.inode == identity.inode) {
        if (!SameState(entry.identity, identity)) return nullptr;
        entry.last_use = ++uses_;
        return entry.snapshot;
      }
    }
    return nullptr;
  }

  void Keep(const FileIdentity& identity, std::shared_ptr<const ProfileSnapshot> snapshot) {
    std::lock_guard<std::mutex> hold(mutex_);
    CachedSnapshot* place = nullptr;
    for (CachedSnapshot& entry : entries_) {
      if (entry.identity.device == identity.device && entry.identity.inode == identity.inode) {
        place = &entry;
        break;
      }
    }
    if (place == nullptr && entries_.size() < kMostSnapshots) {
      entries_.emplace_back();
      place = &entries_.back();
    }
    if (place == nullptr) {
      place = &entries_.front();
      for (CachedSnapshot& entry : entries_) {
        if (entry.last_use < place->last_use) place = &entry;
      }
    }
    place->identity = identity;
    place->snapshot = std::move(snapshot);
    place->last_use = ++uses_;
  }

  // Counts a burst of reads of `path` by the calling thread in.
  void Hold(const char* path) {
    std::lock_guard<std::mutex> hold(mutex_);
    HeldAnswer* held = FindHeldLocked(path);
    if (held == nullptr) {
      held_.emplace_back();
      held = &held_.back();
      held->thread = std::this_thread::get_id();
      held->path = path;
    }
    ++held->depth;
  }

  // Counts it out; the answer is dropped with the outermost end.
  void Release(const char* path) {
    std::lock_guard<std::mutex> hold(mutex_);
    HeldAnswer* held = FindHeldLocked(path);
    if (held == nullptr || --held->depth > 0) return;
    *held = std::move(held_.back());
    held_.pop_back();
  }

  // The answer that the calling thread's burst of reads of `path` keeps.
  bool FindHeld(const char* path, ProfileSource* source,
                std::shared_ptr<const ProfileSnapshot>* snapshot) {
    std::lock_guard<std::mutex> hold(mutex_);
    HeldAnswer* held = FindHeldLocked(path);
    if (held == nullptr || !held->known) return false;
    *source = held->source;
    *snapshot = held->snapshot;
    return true;
  }

  // Keeps the first answer of a burst of reads of `path`, if one runs; a
  // file read as a stream is looked at anew each time.
  void KeepHeld(const char* path, ProfileSource source,
                const std::shared_ptr<const ProfileSnapshot>& snapshot) {
    if (source == ProfileSource::kStream) return;
    std::lock_guard<std::mutex> hold(mutex_);
    HeldAnswer* held = FindHeldLocked(path);
    if (held == nullptr || held->known) return;
    held->known = true;
    held->source = source;
    held->snapshot = snapshot;
  }

  // Drops what is kept for a file that is no longer in that state.
  void Forget(const FileIdentity& identity) {
    std::lock_guard<std::mutex> hold(mutex_);
    for (CachedSnapshot& entry : entries_) {
      if (entry.identity.device == identity.device && entry.identity.inode == identity.inode) {
        entry.snapshot.reset();
        entry.identity = FileIdentity{};
      }
    }
  }

 private:
  // What a burst of reads of one path by one thread answers.
  struct HeldAnswer {
    std::thread::id thread;
    std::string path;
    int depth = 0;
    bool known = false;  // source and snapshot hold the burst's first answer
    ProfileSource source = ProfileSource::kNoLines;
    std::shared_ptr<const ProfileSnapshot> snapshot;
  };

  HeldAnswer* FindHeldLocked(const char* path) {
    const std::thread::id caller = std::this_thread::get_id();
    for (HeldAnswer& held : held_) {
      if (held.thread == caller && held.path == path) return &held;
    }
    return nullptr;
  }

  std::mutex mutex_;
  std::vector<CachedSnapshot> entries_;
  uint64_t uses_ = 0;
  std::vector<HeldAnswer> held_;
};

// One cache for the process: profile files are shared by every caller, and
// what it holds is never out of date, so sharing it changes no answer.
SnapshotCache& TheCache() {
  static SnapshotCache* cache = new SnapshotCache;  // never destroyed: safe at exit
  return *cache;
}

}  // namespace

std::string_view CleanProfileLine(std::string_view raw, bool first_line) {
  std::string_view text = raw;
  size_t nul = text.find('\0');
  if (nul != std::string_view::npos) text = text.substr(0, nul);
  if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
  if (first_line && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  return text;
}

ProfileLine ParseProfileLine(std::string_view text) {
  ProfileLine line;
  text = Trim(text);
  if (text.empty() || text.front() == ';') return line;
  if (text.front() == '[') {
    size_t close = text.find(']');
    line.kind = ProfileLineKind::kSection;
    line.name = Trim(text.substr(1, close == std::string_view::npos ? close : close - 1));
    return line;
  }
  size_t equals = text.find('=');
  if (equals == std::string_view::npos) return line;
  line.kind = ProfileLineKind::kEntry;
  line.name = Trim(text.substr(0, equals));
  line.value = Unquote(Trim(text.substr(equals + 1)));
  return line;
}

namespace {

// GetProfileSnapshot without a burst of reads.
ProfileSource LookAtProfile(const char* path, std::shared_ptr<const ProfileSnapshot>* snapshot) {
  struct stat info;
  if (stat(path, &info) != 0 || !S_ISREG(info.st_mode)) return ProfileSource::kNoLines;
  if (info.st_size > kLargestSnapshot) return ProfileSource::kStream;
  SnapshotCache& cache = TheCache();
  if ((*snapshot = cache.Find(IdentityOf(info))) != nullptr) return ProfileSource::kSnapshot;
  FileIdentity identity;
  bool settled = false;
  switch (ReadSnapshot(path, snapshot, &identity, &settled)) {
    case ReadResult::kNoLines:
      return ProfileSource::kNoLines;
    case ReadResult::kStream:
      return ProfileSource::kStream;
    case ReadResult::kRead:
      break;
  }
  if (settled) {
    cache.Keep(identity, *snapshot);
  } else {
    cache.Forget(identity);
  }
  return ProfileSource::kSnapshot;
}

}  // namespace

ProfileSource GetProfileSnapshot(const char* path,
                                 std::shared_ptr<const ProfileSnapshot>* snapshot) {
  if (path == nullptr) return ProfileSource::kNoLines;
  SnapshotCache& cache = TheCache();
  ProfileSource source;
  if (cache.FindHeld(path, &source, snapshot)) return source;
  source = LookAtProfile(path, snapshot);
  cache.KeepHeld(path, source, *snapshot);
  return source;
}

void BeginProfileReads(const char* path) {
  if (path != nullptr) TheCache().Hold(path);
}

void EndProfileReads(const char* path) {
  if (path != nullptr) TheCache().Release(path);
}

}  // namespace win32
