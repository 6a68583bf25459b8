// idx watch: follows the folders of indexes and updates each index whose
// files changed, once the changes have been quiet for a moment, so that a
// burst of thousands of changes costs one update. Memory stays flat: a
// change only marks its index touched; a lost batch marks every index.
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
#include "registry_store.h"
#include "run_log.h"
#include "watch_plan.h"

namespace idx {
namespace {

using Clock = std::chrono::steady_clock;

const std::vector<OptionDef> kWatchOptions = {
    {"once", 0, false}, {"quiet-ms", 0, true}, {"fallback-minutes", 0, true}};

// A changed index waits this long at most, however long changes go on.
constexpr int kLongestWaitMs = 30000;
// An index in use is tried again after this long.
constexpr int kBusyRetryMs = 5000;

struct IndexState {
  bool touched = false;
  Clock::time_point first_change, last_change;
  // Folders beyond the watch limit: updated every fallback period instead.
  bool partly_watched = false;
  Clock::time_point next_fallback;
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
  if (engine_log != nullptr && engine_log[0] == '/') plan->IgnorePath(engine_log);
}

std::string LimitAdvice() {
  const long limit = ChangeWatch::WatchLimit();
  return "the system's inotify watch limit (" +
         (limit >= 0 ? std::to_string(limit) : std::string("unknown")) +
         ", /proc/sys/fs/inotify/max_user_watches) is reached; raise it with "
         "'sysctl fs.inotify.max_user_watches=N'";
}

class Watcher {
 public:
  Watcher(WatchPlan plan, int quiet_ms, int fallback_minutes)
      : plan_(std::move(plan)),
        states_(plan_.indexes().size()),
        quiet_(std::chrono::milliseconds(quiet_ms)),
        fallback_(std::chrono::minutes(fallback_minutes)) {}

  bool Start(std::string* error);
  // Runs until a signal, or after the first round of updates with `once`.
  // Returns the exit status.
  int Run(bool once);

 private:
  bool Wanted(const std::string& folder) const;
  // Watches `root` (a location, or a folder that came into one when not
  // `is_location`: such a folder gone again at once is no news).
  void WatchTree(size_t index, const std::string& root, bool subfolders, bool is_location);
  void Take(const Change& change);
  void Touch(size_t index, Clock::time_point now);
  int TimeoutMs(Clock::time_point now) const;
  bool Ready(const IndexState& state, Clock::time_point now) const;
  // Updates every index that is ready; false when a signal stopped it.
  bool UpdateReady(Clock::time_point now, int* worst, bool* updated);

  WatchPlan plan_;
  ChangeWatch watch_;
  std::vector<IndexState> states_;
  Clock::duration quiet_, fallback_;
};

bool Watcher::Wanted(const std::string& folder) const {
  for (size_t i = 0; i < plan_.indexes().size(); ++i) {
    if (plan_.WantsFolder(i, folder)) return true;
  }
  return false;
}

void Watcher::WatchTree(size_t index, const std::string& root, bool subfolders,
                        bool is_location) {
  const auto result = watch_.AddTree(root, subfolders,
                                     [this](const std::string& folder) { return Wanted(folder); });
  const std::string& name = plan_.indexes()[index].name;
  if (result == ChangeWatch::AddResult::kFailed && is_location) {
    Warn("location '" + root + "' of index " + name +
         " cannot be watched (missing or not readable); changes there are not followed");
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
}

bool Watcher::Start(std::string* error) {
  if (!watch_.Open(error)) return false;
  const char* limit = std::getenv("IDXLIB_WATCH_LIMIT");
  if (limit != nullptr && limit[0] != '\0') {
    watch_.set_folder_limit(static_cast<size_t>(std::strtoul(limit, nullptr, 10)));
  }
  for (size_t i = 0; i < plan_.indexes().size(); ++i) {
    for (const WatchRoot& root : plan_.indexes()[i].roots) {
      if (plan_.WantsFolder(i, root.path)) WatchTree(i, root.path, root.subfolders, true);
    }
  }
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
    for (size_t i = 0; i < states_.size(); ++i) Touch(i, now);
    return;
  }
  const bool is_folder = change.kind != Change::kEntry;
  for (size_t i = 0; i < states_.size(); ++i) {
    if (plan_.Touches(i, change.folder, change.name, is_folder)) Touch(i, now);
  }
  const std::string path =
      change.folder == "/" ? "/" + change.name : change.folder + "/" + change.name;
  if (change.kind == Change::kFolderGone) watch_.RemoveTree(path);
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
  if (wait == Clock::duration::max()) return -1;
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
  int quiet_ms = 0, fallback_minutes = 0;
  status = ReadCount(parsed, "quiet-ms", 1500, 10, 600000, &quiet_ms);
  if (status == kExitOk)
    status = ReadCount(parsed, "fallback-minutes", 30, 1, 10080, &fallback_minutes);
  if (status != kExitOk) return status;
  std::vector<std::unique_ptr<CIDXDEF>> chosen = ChosenDefinitions(parsed.Positionals(), &status);
  if (status != kExitOk) return status;
  if (chosen.empty()) {
    return Fail(kExitNoSuchIndex, "there is no index to watch; make one with 'idx create'");
  }
  WatchPlan plan;
  for (const std::unique_ptr<CIDXDEF>& definition : chosen) plan.AddIndex(*definition);
  IgnoreOwnFolders(ReadAllDefinitions(), &plan);
  Watcher watcher(std::move(plan), quiet_ms, fallback_minutes);
  std::string error;
  if (!watcher.Start(&error)) return Fail(kExitFailed, error);
  return watcher.Run(parsed.Has("once"));
}

}  // namespace idx
