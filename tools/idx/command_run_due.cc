// idx run-due: runs every update and rebuild that the schedules say is due,
// one at a time, for a timer or cron to call every few minutes. One run at
// a time per registry store; an index in use is left for the next run.
#include <cstdio>

#include "command_args.h"
#include "commands.h"
#include "definitions.h"
#include "exit_status.h"
#include "interrupt.h"
#include "messages.h"
#include "run_due_lock.h"
#include "run_log.h"
#include "schedule.h"

namespace idx {
namespace {

enum class DueJob { kNone, kUpdate, kRebuild };

// The job due on `definition` at `now`. A rebuild also brings the index up
// to date, so a due rebuild stands for a due update as well.
DueJob JobDue(const CIDXDEF& definition, LocalMinute now, Due* due) {
  *due = NextDue(definition.ScheduledRebuild, definition.LastRebuild);
  if (HasCome(*due, now)) return DueJob::kRebuild;
  *due = NextDue(definition.ScheduledUpdate, definition.LastUpdate);
  if (HasCome(*due, now)) return DueJob::kUpdate;
  return DueJob::kNone;
}

std::string Outcome(int status) {
  switch (status) {
    case kExitOk: return "done";
    case kExitBusy: return "in use: left for the next run";
    case kExitLocationsUnreachable: return "done, but some locations could not be reached (exit 8)";
    default: return "failed (exit " + std::to_string(status) + ")";
  }
}

}  // namespace

int RunRunDue(const Args& args) {
  ParsedArgs parsed;
  int status = kExitOk;
  if (!StartCommand("run-due", args, {}, &parsed, &status)) return status;
  if (!parsed.Positionals().empty()) return UsageError("run-due", "run-due takes no arguments");
  LocalMinute now = 0;
  std::string error;
  if (!Now(&now, &error)) return Fail(kExitUsage, error);
  RunDueLock lock(RunDueLockPath());
  if (!lock.held()) {
    if (lock.busy()) {
      std::printf("another 'idx run-due' is running; nothing done\n");
      return kExitOk;
    }
    return Fail(kExitFailed, "the lock file '" + RunDueLockPath() +
                                 "' cannot be made; check that its folder can be written");
  }
  int first_failure = kExitOk;
  int jobs = 0;
  for (const DefinitionEntry& entry : ReadDefinitionEntries()) {
    if (Interrupted()) break;
    if (!entry.definition) {
      LogRun(entry.short_name + ": cannot be read (" + entry.problem + "); passed over");
      continue;
    }
    Due due = {};
    const DueJob job = JobDue(*entry.definition, now, &due);
    if (job == DueJob::kNone) continue;
    ++jobs;
    const char* what = job == DueJob::kRebuild ? "rebuild" : "update";
    LogRun(std::string(what) + " " + entry.short_name +
           (due.kind == Due::kAtOnce ? " (never run)" : " (due " + LocalMinuteText(due.at) + ")"));
    const Args job_args = {"--", entry.short_name};
    const int job_status = job == DueJob::kRebuild ? RunRebuild(job_args) : RunUpdate(job_args);
    LogRun(std::string(what) + " " + entry.short_name + ": " + Outcome(job_status));
    if (job_status != kExitOk && job_status != kExitBusy && first_failure == kExitOk) {
      first_failure = job_status;
    }
  }
  if (Interrupted()) return kExitSignalBase + InterruptSignal();
  if (jobs == 0) std::printf("nothing is due\n");
  return first_failure;
}

}  // namespace idx
