// idx scheduler: whether the scheduler is to be shown (the library's
// registry switch), and handing `idx run-due` to the system's timer:
// install, remove and status.
#include <cstdio>
#include <fstream>

#include "command_args.h"
#include "commands.h"
#include "exit_status.h"
#include "idxlib/idxlib_c.h"
#include "messages.h"
#include "registry_store.h"
#include "run_log.h"
#include "scheduler_switch.h"
#include "scheduler_timer.h"

namespace idx {
namespace {

// Returns an exit status instead of a bool, so that Install and Remove can hand it straight back
// as the result of the command.
int SwitchTo(bool on) {
  if (SetSchedulerSwitch(on)) return kExitOk;
  std::string problem = RegistryWriteProblem();
  return Fail(kExitFailed, std::string("the scheduler switch could not be set ") +
                               (on ? "on" : "off") +
                               (problem.empty() ? std::string() : ": " + problem));
}

int Install() {
  const std::string program = ProgramPath();
  // The timer needs this path to start the program, so an empty one stops the command before
  // anything is installed.
  if (program.empty()) return Fail(kExitFailed, "the path of the idx program cannot be found");
  const int status = InstallTimer(program, RegistryStorePath());
  // The switch goes on only after the timer is installed; a failed install returns its own status
  // and leaves the switch as it was.
  return status == kExitOk ? SwitchTo(true) : status;
}

int Remove() {
  const int status = RemoveTimer();
  // Same order as Install: the switch is turned off only once the timer has been removed.
  return status == kExitOk ? SwitchTo(false) : status;
}

// The last line of the run log, or "none".
std::string LastLogLine() {
  // A log that cannot be opened makes the first getline fail, so it reads as "none", just like an
  // empty one.
  std::ifstream log(RunLogPath());
  std::string line, last;
  while (std::getline(log, line)) {
    // Blank lines are passed over, so one at the end does not hide the last entry.
    if (!line.empty()) last = line;
  }
  return last.empty() ? "none" : last;
}

int Status() {
  std::printf("scheduler switch: %s\n", IDXUTIL_ShowScheduler() ? "on" : "off");
  std::printf("%s\n", TimerStatusLine().c_str());
  std::printf("log: %s\nlast logged: %s\n", RunLogPath().c_str(), LastLogLine().c_str());
  return kExitOk;
}

}  // namespace

int RunScheduler(const Args& args) {
  ParsedArgs parsed;
  int status = kExitOk;
  if (!StartCommand("scheduler", args, {}, &parsed, &status)) return status;
  const std::vector<std::string>& words = parsed.Positionals();
  // Without a word the answer is just "on" or "off" with a success status either way, so callers
  // must read the output.
  if (words.empty()) {
    std::printf("%s\n", IDXUTIL_ShowScheduler() ? "on" : "off");
    return kExitOk;
  }
  // The size test sends extra words, as in "install now", to the usage error instead of ignoring
  // them.
  if (words.size() == 1 && words[0] == "install") return Install();
  if (words.size() == 1 && words[0] == "remove") return Remove();
  if (words.size() == 1 && words[0] == "status") return Status();
  return UsageError("scheduler", "give 'install', 'remove', 'status' or nothing");
}

}  // namespace idx
