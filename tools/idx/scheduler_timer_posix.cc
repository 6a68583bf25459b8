// The timer on Linux: a systemd user service and timer, or, where no
// systemd user manager runs, the crontab line for the user to add.
#include <cstdio>
#include <fstream>

#include "exit_status.h"
#include "messages.h"
#include "paths.h"
#include "scheduler_service.h"
#include "scheduler_timer.h"
#include "run_log.h"
#include "scheduler_units.h"

namespace idx {
namespace {

// Writes `text` to `path` through a file beside it, replaced in one step.
bool WriteWhole(const std::string& path, const std::string& text) {
  // The scratch file lies in the same folder because rename replaces in one step only within one
  // file system; a reader finds the old text or the new, never half of it.
  const std::string scratch = path + ".~idx";
  {
    std::ofstream out(scratch, std::ios::binary | std::ios::trunc);
    out << text;
    // Closed before the test, since buffered text may reach the disk only now and a full disk
    // would show only here.
    out.close();
    if (!out) {
      std::remove(scratch.c_str());
      return false;
    }
  }
  if (std::rename(scratch.c_str(), path.c_str()) != 0) {
    std::remove(scratch.c_str());
    return false;
  }
  return true;
}

// A systemctl call that must succeed; false with the failure reported.
bool Systemctl(const std::string& program, const std::vector<std::string>& args) {
  std::string output;
  // A negative status means that systemctl did not run at all, a positive one is its own exit
  // status; the message below tells them apart.
  const int status = RunSystemctl(program, args, &output);
  if (status == 0) return true;
  std::string command = "systemctl --user";
  for (const std::string& arg : args) command += " " + arg;
  Fail(kExitFailed,
       "'" + command + "' failed" +
           (status < 0 ? std::string(" to start") : " (exit " + std::to_string(status) + ")") +
           "; see its message above");
  return false;
}

}  // namespace

int InstallTimer(const std::string& program, const std::string& store) {
  // Tested before anything is written or printed, since both paths go into the unit files as well
  // as into the crontab line.
  if (!CanBeInUnit(program) || !CanBeInUnit(store)) {
    return Fail(kExitFailed,
                "the path of idx or of the registry store holds a control "
                "character, which a timer's files cannot carry");
  }
  const std::string systemctl = SystemctlProgram();
  if (systemctl.empty() && !HasCron()) {
    return Fail(kExitFailed,
                "this system has neither systemd nor cron; have its task scheduler "
                "run '" +
                    program + " run-due' every few minutes");
  }
  // Nothing is installed on this path: the line is only printed for the user to add, and that
  // still counts as success.
  if (systemctl.empty()) {
    const std::string line = CronLine(program, store, RunLogPath());
    std::printf("systemd does not run for this user; add this line with 'crontab -e':\n%s\n",
                line.c_str());
    return kExitOk;
  }
  const std::string folder = UserUnitFolder();
  std::string error;
  if (folder.empty() || !MakeFolders(folder, &error)) {
    return Fail(kExitFailed,
                "the folder of the user's systemd units '" + folder + "' cannot be made: " + error);
  }
  // The first failed write ends the install before systemctl is called, so systemd is not told of
  // an incomplete pair.
  if (!WriteWhole(folder + "/" + kServiceUnitName, ServiceUnitText(program, store)) ||
      !WriteWhole(folder + "/" + kTimerUnitName, TimerUnitText())) {
    return Fail(kExitFailed, "the unit files cannot be written in '" + folder +
                                 "'; check that it can be written");
  }
  // The reload must come first, so that systemd knows the new files when the timer is enabled;
  // --now also starts it at once. When either call fails the files stay, and RemoveTimer can still
  // find them.
  if (!Systemctl(systemctl, {"daemon-reload"}) ||
      !Systemctl(systemctl, {"enable", "--now", kTimerUnitName})) {
    return kExitFailed;
  }
  std::printf("installed %s and %s in %s: 'idx run-due' runs every five minutes\n",
              kServiceUnitName, kTimerUnitName, folder.c_str());
  return kExitOk;
}

int RemoveTimer() {
  const std::string systemctl = SystemctlProgram();
  const std::string folder = UserUnitFolder();
  const std::string timer = folder + "/" + kTimerUnitName;
  // The timer's unit file alone decides whether something is installed; systemd is not asked.
  const bool installed = !folder.empty() && KindOf(timer) == PathKind::kFile;
  // Stopped and disabled while its file still exists; with the file gone first, systemd could keep
  // a timer running that it can no longer look up. Where no manager runs, the files are simply
  // deleted.
  if (installed && !systemctl.empty() &&
      !Systemctl(systemctl, {"disable", "--now", kTimerUnitName})) {
    return kExitFailed;
  }
  if (installed) {
    for (const char* unit : {kTimerUnitName, kServiceUnitName}) {
      const std::string path = folder + "/" + unit;
      // A file that is already missing counts as removed, so a lost service file does not stop the
      // removal.
      if (std::remove(path.c_str()) != 0 && KindOf(path) != PathKind::kMissing) {
        return Fail(kExitFailed, "'" + path + "' cannot be removed; check its folder");
      }
    }
    // Makes systemd forget the units whose files have just gone.
    if (!systemctl.empty() && !Systemctl(systemctl, {"daemon-reload"})) return kExitFailed;
    std::printf("removed %s and %s from %s\n", kServiceUnitName, kTimerUnitName, folder.c_str());
  }
  // A crontab line was added by hand and is not looked for here, so the user is reminded of it
  // whenever systemd may not have been the one running the job.
  if (systemctl.empty() || !installed) {
    std::printf("where a crontab line runs 'idx run-due', remove it with 'crontab -e'\n");
  }
  return kExitOk;
}

std::string TimerStatusLine() {
  const std::string folder = UserUnitFolder();
  const bool installed =
      !folder.empty() && KindOf(folder + "/" + kTimerUnitName) == PathKind::kFile;
  const std::string systemctl = SystemctlProgram();
  std::string state = "systemd does not run for this user";
  if (!systemctl.empty()) {
    std::string output;
    // The exit status is left aside on purpose: is-active exits non-zero for a timer that is not
    // active but still prints its state, such as "inactive". No output at all becomes "unknown".
    RunSystemctl(systemctl, {"is-active", kTimerUnitName}, &output);
    while (!output.empty() && (output.back() == '\n' || output.back() == '\r')) output.pop_back();
    state = output.empty() ? "unknown" : output;
  }
  return "timer: " + (installed ? folder + "/" + kTimerUnitName : std::string("not installed")) +
         " (" + state + ")";
}

}  // namespace idx
