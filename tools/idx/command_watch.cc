// idx watch: follows the folders of indexes and updates each index whose
// files changed, once the changes have been quiet for a moment, so that a
// burst of thousands of changes costs one update. Memory stays flat: a
// change only marks its index touched; a lost batch marks every index.
// On a slow timer it reads the definitions again (indexes made, deleted or
// edited since) and tries again the locations it could not watch (a
// removable disk, a folder made later).
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <memory>

#include "change_watch.h"
#include "command_args.h"
#include "commands.h"
#include "definitions.h"
#include "exit_status.h"
#include "idxlib/cidxreg.h"
#include "interrupt.h"
#include "messages.h"
#include "paths.h"
#include "registry_store.h"
#include "run_log.h"
#include "user_text.h"
#include "watch_plan.h"

namespace idx {
namespace {

using Clock = std::chrono::steady_clock;

const std::vector<OptionDef> kWatchOptions = {{"once", 0, false},
                                              {"quiet-ms", 0, true},
                                              {"fallback-minutes", 0, true},
                                              {"recheck-seconds", 0, true}};

// A changed index waits this long at most, however long changes go on.
constexpr int kLongestWaitMs = 30000;
// An index in use is tried again after this long.
constexpr int kBusyRetryMs = 5000;
// The disk of a location whose disk was taken away: no disk's number.
constexpr unsigned long long kDiskTakenAway = ~0ULL;

struct IndexState {
  bool touched = false;
  Clock::time_point first_change, last_change;
  // Folders beyond the watch limit: updated every fallback period instead.
  bool partly_watched = false;
  Clock::time_point next_fallback;
  // Per location of the index: not watched now (missing, or gone since).
  std::vector<bool> root_missing;
  // Per location: the disk it was on when it was last watched (0: unknown).
  std::vector<unsigned long long> root_disk;
};

int ReadCount(const ParsedArgs& parsed, const char* option, int fallback, int low, int high,
              int* value) {
  const std::string text = parsed.Value(option);
  if (text.empty() && !parsed.Has(option)) {
    *value = fallback;
    return kExitOk;
  }
  char* end = nullptr;
  const long number = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || number < low || number > high) {
    return UsageError("watch", std::string("--") + option + " takes a whole number from " +
                                   std::to_string(low) + " to " + std::to_string(high));
  }
  *value = static_cast<int>(number);
  return kExitOk;
}

// What of a definition decides what the watch follows for it.
std::string WatchKey(const CIDXDEF& definition) {
  return std::string(static_cast<const char*>(definition.ShortIndexName)) + '\n' +
         static_cast<const char*>(definition.IndexDir) + '\n' +
         static_cast<const char*>(definition.FileTypeSet) + '\n' +
         static_cast<const char*>(definition.FileLocationSet);
}

// The definitions that the NAMEs name, or all; exit status in *status.
std::vector<std::unique_ptr<CIDXDEF>> ChosenDefinitions(const std::vector<std::string>& names,
                                                        int* status) {
  std::vector<std::unique_ptr<CIDXDEF>> chosen;
  if (names.empty()) return ReadAllDefinitions();
  for (const std::string& name : names) {
    auto definition = std::make_unique<CIDXDEF>();
    *status = ResolveIndex(name, definition.get());
    if (*status != kExitOk) return {};
    chosen.push_back(std::move(definition));
  }
  return chosen;
}

// The folders that idx and the library write while they work.
void IgnoreOwnFolders(const std::vector<std::unique_ptr<CIDXDEF>>& all, WatchPlan* plan) {
  for (const std::unique_ptr<CIDXDEF>& definition : all) {
    plan->IgnorePath(static_cast<const char*>(definition->IndexDir));
  }
  CIDXREG registry;
  plan->IgnorePath(static_cast<const char*>(registry.GetIndexBaseDir()));
  const std::string store = RegistryStorePath();
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) plan->IgnorePath(store + suffix);
  for (const std::string& path :
       {RunLogPath(), RunLogPath() + ".old", RunDueLockPath(), RunDueRetryPath()}) {
    plan->IgnorePath(path);
  }
  const char* engine_log = std::getenv("IDXLIB_ENGINE_LOG");
  if (engine_log != nullptr) plan->IgnorePath(engine_log);
}

// A notice of the watch, on stderr beside its other notices.
void Notice(const std::string& text) {
  std::fprintf(stderr, "%s\n", Printable(text).c_str());
  std::fflush(stderr);
}

std::string LimitAdvice() {
  const long limit = ChangeWatch::WatchLimit();
  return "the system's inotify watch limit (" +
         (limit >= 0 ? std::to_string(limit) : std::string("unknown")) +
         ", /proc/sys/fs/inotify/max_user_watches) is reached; raise it with "
         "'sysctl fs.inotify.max_user_watches=N'";
}

// The plan for `definitions`, with what idx and the library write left out.
WatchPlan PlanFor(const std::vector<std::unique_ptr<CIDXDEF>>& definitions) {
  WatchPlan plan;
  for (const std::unique_ptr<CIDXDEF>& definition : definitions) plan.AddIndex(*definition);
  IgnoreOwnFolders(ReadAllDefinitions(), &plan);
  return plan;
}

class Watcher {
 public:
  // Follows `chosen`: the indexes that `names` name, or every index when
  // `names` is empty (those made later too).
  Watcher(const std::vector<std::unique_ptr<CIDXDEF>>& chosen, std::vector<std::string> names,
          int quiet_ms, int fallback_minutes, int recheck_seconds)
      : plan_(PlanFor(chosen)),
        names_(std::move(names)),
        states_(plan_.indexes().size()),
        quiet_(std::chrono::milliseconds(quiet_ms)),
        fallback_(std::chrono::minutes(fallback_minutes)),
        recheck_(std::chrono::seconds(recheck_seconds)) {}

  bool Start(std::string* error);
  // Runs until a signal, or after the first round of updates with `once`.
  // Returns the exit status.
  int Run(bool once);

 private:
  bool Wanted(const std::string& folder) const;
  // True when index `index` takes `folder`, or has a location inside it.
  bool Meets(size_t index, const std::string& folder) const;
  // Watches `root` (a location, or a folder that came into one when not
  // `is_location`: such a folder gone again at once is no news). A location
  // that cannot be watched is said when `say_missing`.
  ChangeWatch::AddResult WatchTree(size_t index, const std::string& root, bool subfolders,
                                   bool is_location, bool say_missing = true);
  // Watches the locations of index `index` that are not watched yet; true
  // when one that was missing is watched now.
  bool WatchLocations(size_t index, bool say_missing);
  // Follows the definitions as they are stored now: indexes made, deleted
  // or edited since the last look.
  void Replan();
  // The definitions to follow now; one that cannot be read just now keeps
  // what was followed for it.
  std::vector<std::unique_ptr<CIDXDEF>> StoredDefinitions() const;
  // Replan, then the locations not watched yet; one watched now is news.
  void Recheck(Clock::time_point now);
  // Watches anew each watched location whose folder is on another disk
  // than when it was watched: one mounted there is news to its index; one
  // taken away is not (the folder left is watched, and the index keeps
  // what it has). A location gone meanwhile is looked for again.
  void FollowDiskChanges(Clock::time_point now);
  void Take(const Change& change);
  void Touch(size_t index, Clock::time_point now);
  int TimeoutMs(Clock::time_point now) const;
  bool Ready(const IndexState& state, Clock::time_point now) const;
  // Updates every index that is ready; false when a signal stopped it.
  bool UpdateReady(Clock::time_point now, int* worst, bool* updated);

  WatchPlan plan_;
  const std::vector<std::string> names_;
  ChangeWatch watch_;
  std::vector<IndexState> states_;
  Clock::duration quiet_, fallback_, recheck_;
  Clock::time_point next_recheck_;
};

bool Watcher::Meets(size_t index, const std::string& folder) const {
  if (plan_.WantsFolder(index, folder)) return true;
  for (const WatchRoot& root : plan_.indexes()[index].roots) {
    if (IsInFolder(root.path, folder)) return true;
  }
  return false;
}

bool Watcher::Wanted(const std::string& folder) const {
  for (size_t i = 0; i < plan_.indexes().size(); ++i) {
    if (plan_.WantsFolder(i, folder)) return true;
  }
  return false;
}

ChangeWatch::AddResult Watcher::WatchTree(size_t index, const std::string& root,
                                          bool subfolders, bool is_location, bool say_missing) {
  const auto result = watch_.AddTree(root, subfolders,
                                     [this](const std::string& folder) { return Wanted(folder); });
  const std::string& name = plan_.indexes()[index].name;
  if (result == ChangeWatch::AddResult::kFailed && is_location) {
    if (say_missing) {
      Warn("location '" + root + "' of index " + name +
           " cannot be watched (missing or not readable); it is looked for again every " +
           std::to_string(std::chrono::duration_cast<std::chrono::seconds>(recheck_).count()) +
           " s");
    }
  } else if (result == ChangeWatch::AddResult::kLimitReached) {
    IndexState& state = states_[index];
    if (!state.partly_watched) {
      Warn(LimitAdvice() + ": index " + name + " is watched only in part and updated every " +
           std::to_string(std::chrono::duration_cast<std::chrono::minutes>(fallback_).count()) +
           " minutes instead");
    }
    state.partly_watched = true;
    state.next_fallback = Clock::now() + fallback_;
  }
  return result;
}

bool Watcher::WatchLocations(size_t index, bool say_missing) {
  const std::vector<WatchRoot>& roots = plan_.indexes()[index].roots;
  std::vector<bool>& missing = states_[index].root_missing;
  std::vector<unsigned long long>& disks = states_[index].root_disk;
  if (missing.size() != roots.size()) missing.assign(roots.size(), true);
  disks.resize(roots.size(), 0);
  bool found = false;
  for (size_t r = 0; r < roots.size(); ++r) {
    if (!missing[r] || !plan_.WantsFolder(index, roots[r].path)) continue;
    const bool watched = WatchTree(index, roots[r].path, roots[r].subfolders, true,
                                   say_missing) != ChangeWatch::AddResult::kFailed;
    missing[r] = !watched;
    if (watched) disks[r] = ChangeWatch::DiskOf(roots[r].path);
    found = found || watched;
  }
  return found;
}

std::vector<std::unique_ptr<CIDXDEF>> Watcher::StoredDefinitions() const {
  std::vector<std::unique_ptr<CIDXDEF>> definitions;
  for (DefinitionEntry& entry : ReadDefinitionEntries()) {
    if (!names_.empty() &&
        std::find(names_.begin(), names_.end(), entry.short_name) == names_.end()) {
      continue;
    }
    if (entry.definition) {
      definitions.push_back(std::move(entry.definition));
      continue;
    }
    for (const WatchedIndex& known : plan_.indexes()) {
      if (known.name == entry.short_name) {
        definitions.push_back(std::make_unique<CIDXDEF>(*known.definition));
      }
    }
  }
  return definitions;
}

void Watcher::Replan() {
  std::vector<std::unique_ptr<CIDXDEF>> definitions = StoredDefinitions();
  const std::vector<WatchedIndex>& old = plan_.indexes();
  bool same = definitions.size() == old.size();
  for (size_t i = 0; same && i < old.size(); ++i) {
    same = WatchKey(*definitions[i]) == WatchKey(*old[i].definition);
  }
  if (same) return;
  WatchPlan plan = PlanFor(definitions);
  std::vector<IndexState> states(plan.indexes().size());
  std::vector<bool> known(plan.indexes().size(), false);
  for (size_t o = 0; o < old.size(); ++o) {
    bool kept = false;
    for (size_t n = 0; n < states.size(); ++n) {
      if (plan.indexes()[n].name != old[o].name) continue;
      // Touched stays touched; its locations are looked at anew below.
      states[n] = states_[o];
      states[n].root_missing.clear();
      known[n] = kept = true;
    }
    if (!kept) Notice("index " + old[o].name + " is gone; it is no longer watched");
  }
  std::vector<WatchRoot> old_roots;
  for (const WatchedIndex& index : old) {
    old_roots.insert(old_roots.end(), index.roots.begin(), index.roots.end());
  }
  plan_ = std::move(plan);
  states_ = std::move(states);
  // Folders that no index wants any more are let go; those of the others
  // (some may lie below a folder let go) are watched again.
  for (const WatchRoot& root : old_roots) {
    if (!Wanted(root.path)) watch_.RemoveTree(root.path);
  }
  for (size_t i = 0; i < states_.size(); ++i) {
    WatchLocations(i, !known[i]);
    if (!known[i]) Notice("index " + plan_.indexes()[i].name + " is watched from now on");
  }
}

void Watcher::FollowDiskChanges(Clock::time_point now) {
  for (size_t i = 0; i < states_.size(); ++i) {
    const std::vector<WatchRoot>& roots = plan_.indexes()[i].roots;
    IndexState& state = states_[i];
    for (size_t r = 0; r < roots.size() && r < state.root_missing.size(); ++r) {
      if (state.root_missing[r]) continue;
      const std::string& path = roots[r].path;
      const unsigned long long disk = ChangeWatch::DiskOf(path);
      if (disk == state.root_disk[r]) continue;
      watch_.RemoveTree(path);
      state.root_missing[r] = true;
      if (disk == 0) continue;
      if (WatchTree(i, path, roots[r].subfolders, true, false) == ChangeWatch::AddResult::kFailed) {
        continue;
      }
      state.root_missing[r] = false;
      state.root_disk[r] = disk;
      const std::string location = "location '" + path + "' of index " + plan_.indexes()[i].name;
      if (disk != ChangeWatch::DiskOf(ParentOf(path))) {
        Touch(i, now);
        Notice(location + " is on the disk mounted there now and watched");
      } else {
        Notice(location + " lost the disk mounted there; the folder left is watched and the "
                          "index keeps its files until that folder changes");
      }
    }
  }
}

void Watcher::Recheck(Clock::time_point now) {
  Replan();
  FollowDiskChanges(now);
  for (size_t i = 0; i < states_.size(); ++i) {
    const std::vector<bool> missing = states_[i].root_missing;
    if (std::find(missing.begin(), missing.end(), true) == missing.end()) continue;
    if (!WatchLocations(i, false)) continue;
    // Whatever the location holds is news to the index.
    Touch(i, now);
    const std::vector<WatchRoot>& roots = plan_.indexes()[i].roots;
    for (size_t r = 0; r < roots.size(); ++r) {
      if (missing[r] && !states_[i].root_missing[r]) {
        Notice("location '" + roots[r].path + "' of index " + plan_.indexes()[i].name +
               " is there now and watched");
      }
    }
  }
}

bool Watcher::Start(std::string* error) {
  if (!watch_.Open(error)) return false;
  const char* limit = std::getenv("IDXLIB_WATCH_LIMIT");
  if (limit != nullptr && limit[0] != '\0') {
    watch_.set_folder_limit(static_cast<size_t>(std::strtoul(limit, nullptr, 10)));
  }
  for (size_t i = 0; i < plan_.indexes().size(); ++i) WatchLocations(i, true);
  next_recheck_ = Clock::now() + recheck_;
  return true;
}

void Watcher::Touch(size_t index, Clock::time_point now) {
  IndexState& state = states_[index];
  if (!state.touched) state.first_change = now;
  state.touched = true;
  state.last_change = now;
}

void Watcher::Take(const Change& change) {
  const Clock::time_point now = Clock::now();
  if (change.kind == Change::kLost) {
    for (size_t i = 0; i < states_.size(); ++i) {
      if (change.folder.empty() || Meets(i, change.folder)) Touch(i, now);
    }
    return;
  }
  if (change.kind == Change::kUnmounted) {
    // A location's watches are gone with its disk; the next recheck, due
    // now, watches it anew, whatever is mounted there by then.
    for (size_t i = 0; i < states_.size(); ++i) {
      const std::vector<WatchRoot>& roots = plan_.indexes()[i].roots;
      std::vector<unsigned long long>& disks = states_[i].root_disk;
      for (size_t r = 0; r < roots.size() && r < disks.size(); ++r) {
        if (roots[r].path == change.folder) disks[r] = kDiskTakenAway;
      }
    }
    next_recheck_ = now;
    return;
  }
  const bool is_folder = change.kind != Change::kEntry;
  for (size_t i = 0; i < states_.size(); ++i) {
    if (plan_.Touches(i, change.folder, change.name, is_folder)) Touch(i, now);
  }
  const std::string path = JoinPath(change.folder, change.name);
  if (change.kind == Change::kFolderGone) {
    watch_.RemoveTree(path);
    // A location itself gone is looked for again, as one missing at start.
    for (size_t i = 0; i < states_.size(); ++i) {
      const std::vector<WatchRoot>& roots = plan_.indexes()[i].roots;
      std::vector<bool>& missing = states_[i].root_missing;
      for (size_t r = 0; r < roots.size() && r < missing.size(); ++r) {
        if (IsInFolder(roots[r].path, path)) missing[r] = true;
      }
    }
  }
  if (change.kind != Change::kFolderAdded || !Wanted(path)) return;
  for (size_t i = 0; i < states_.size(); ++i) {
    if (plan_.WantsFolder(i, path)) {
      WatchTree(i, path, true, false);
      break;
    }
  }
}

bool Watcher::Ready(const IndexState& state, Clock::time_point now) const {
  if (!state.touched) return false;
  return now - state.last_change >= quiet_ ||
         now - state.first_change >= std::chrono::milliseconds(kLongestWaitMs);
}

int Watcher::TimeoutMs(Clock::time_point now) const {
  Clock::duration wait = Clock::duration::max();
  for (const IndexState& state : states_) {
    if (state.touched) {
      Clock::time_point at = state.last_change + quiet_;
      const Clock::time_point latest =
          state.first_change + std::chrono::milliseconds(kLongestWaitMs);
      if (latest < at) at = latest;
      wait = std::min(wait, at - now);
    }
    if (state.partly_watched) wait = std::min(wait, state.next_fallback - now);
  }
  wait = std::min(wait, next_recheck_ - now);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(wait).count();
  return ms < 0 ? 0 : static_cast<int>(ms + 1);
}

bool Watcher::UpdateReady(Clock::time_point now, int* worst, bool* updated) {
  for (size_t i = 0; i < states_.size(); ++i) {
    IndexState& state = states_[i];
    if (state.partly_watched && now >= state.next_fallback) {
      Touch(i, now - quiet_);
      state.next_fallback = now + fallback_;
    }
    if (!Ready(state, now)) continue;
    if (Interrupted()) return false;
    state.touched = false;
    const int status = RunUpdate({"--", plan_.indexes()[i].name});
    std::fflush(stdout);
    if (Interrupted()) return false;
    if (status == kExitBusy) {
      // Tried again a little later, as a fresh change would be.
      Touch(i, Clock::now() - quiet_ + std::chrono::milliseconds(kBusyRetryMs));
      continue;
    }
    *updated = true;
    if (status != kExitOk && *worst == kExitOk) *worst = status;
  }
  return true;
}

int Watcher::Run(bool once) {
  // A notice, not a result: on stderr, where it also tells a caller that the
  // watches are in place.
  std::fprintf(stderr, "watching %lu folders of %lu indexes\n",
               static_cast<unsigned long>(watch_.folders()),
               static_cast<unsigned long>(states_.size()));
  int worst = kExitOk;
  std::vector<Change> changes;
  for (;;) {
    changes.clear();
    const int got = watch_.Wait(TimeoutMs(Clock::now()), &changes);
    if (got < 0) break;
    for (const Change& change : changes) Take(change);
    if (Clock::now() >= next_recheck_) {
      Recheck(Clock::now());
      next_recheck_ = Clock::now() + recheck_;
    }
    bool updated = false;
    if (!UpdateReady(Clock::now(), &worst, &updated)) break;
    if (once && updated) return worst;
  }
  if (Interrupted()) return kExitSignalBase + InterruptSignal();
  return Fail(kExitFailed, "waiting for changes failed; the watch has stopped");
}

}  // namespace

int RunWatch(const Args& args) {
  ParsedArgs parsed;
  int status = kExitOk;
  if (!StartCommand("watch", args, kWatchOptions, &parsed, &status)) return status;
  int quiet_ms = 0, fallback_minutes = 0, recheck_seconds = 0;
  status = ReadCount(parsed, "quiet-ms", 1500, 10, 600000, &quiet_ms);
  if (status == kExitOk)
    status = ReadCount(parsed, "fallback-minutes", 30, 1, 10080, &fallback_minutes);
  if (status == kExitOk)
    status = ReadCount(parsed, "recheck-seconds", 30, 1, 86400, &recheck_seconds);
  if (status != kExitOk) return status;
  std::vector<std::unique_ptr<CIDXDEF>> chosen = ChosenDefinitions(parsed.Positionals(), &status);
  if (status != kExitOk) return status;
  if (chosen.empty()) {
    return Fail(kExitNoSuchIndex, "there is no index to watch; make one with 'idx create'");
  }
  std::vector<std::string> names;
  if (!parsed.Positionals().empty()) {
    for (const std::unique_ptr<CIDXDEF>& definition : chosen) {
      names.push_back(static_cast<const char*>(definition->ShortIndexName));
    }
  }
  Watcher watcher(chosen, std::move(names), quiet_ms, fallback_minutes, recheck_seconds);
  std::string error;
  if (!watcher.Start(&error)) return Fail(kExitFailed, error);
  return watcher.Run(parsed.Has("once"));
}

}  // namespace idx
