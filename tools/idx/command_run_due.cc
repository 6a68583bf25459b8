// idx run-due: runs every update and rebuild that the schedules say is due,
// one at a time, for a timer or cron to call every few minutes. One run at
// a time per registry store; an index in use is left for the next run.
#include <cstdio>
#include <set>

#include "command_args.h"
#include "commands.h"
#include "definitions.h"
#include "exit_status.h"
#include "interrupt.h"
#include "messages.h"
#include "run_due_backoff.h"
#include "run_log.h"
#include "schedule.h"
#include "sole_use_lock.h"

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

// The minute of the definition's last update or rebuild; 0 when neither
// stamp is valid.
LocalMinute LastJobMinute(const CIDXDEF& definition) {
  LocalMinute update = 0, rebuild = 0;
  if (!ToLocalMinute(definition.LastUpdate, &update)) update = 0;
  if (!ToLocalMinute(definition.LastRebuild, &rebuild)) rebuild = 0;
  return update > rebuild ? update : rebuild;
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
  SoleUseLock lock(RunDueLockPath());
  if (!lock.held()) {
    if (lock.busy()) {
      std::printf("another 'idx run-due' is running; nothing done\n");
      return kExitOk;
    }
    return Fail(kExitFailed, "the lock file '" + RunDueLockPath() +
                                 "' cannot be made; check that its folder can be written");
  }
  RunDueBackoff backoff;
  backoff.Load(RunDueRetryPath());
  std::set<std::string> names;
  int first_failure = kExitOk;
  int jobs = 0;
  for (const DefinitionEntry& entry : ReadDefinitionEntries()) {
    names.insert(entry.short_name);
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
    LocalMinute until = 0;
    int failures = 0;
    if (backoff.Waiting(entry.short_name, now, LastJobMinute(*entry.definition), &until,
                        &failures)) {
      LogRun(std::string(what) + " " + entry.short_name + ": failed " +
             std::to_string(failures) + (failures == 1 ? " time" : " times in a row") +
             "; tried again from " + LocalMinuteText(until));
      continue;
    }
    LogRun(std::string(what) + " " + entry.short_name +
           (due.kind == Due::kAtOnce ? " (never run)" : " (due " + LocalMinuteText(due.at) + ")"));
    const Args job_args = {"--", entry.short_name};
    const int job_status = job == DueJob::kRebuild ? RunRebuild(job_args) : RunUpdate(job_args);
    LogRun(std::string(what) + " " + entry.short_name + ": " + Outcome(job_status));
    // A stop by a signal says nothing of the index.
    if (Interrupted()) break;
    if (job_status == kExitOk) backoff.Succeeded(entry.short_name);
    if (job_status != kExitOk && job_status != kExitBusy) {
      backoff.Failed(entry.short_name, now);
      if (first_failure == kExitOk) first_failure = job_status;
    }
  }
  if (!Interrupted()) backoff.KeepOnly(names);
  if (!backoff.Save(RunDueRetryPath())) {
    Warn("the back-off file '" + RunDueRetryPath() +
         "' cannot be written; failed jobs are tried again on the next run");
  }
  if (Interrupted()) return kExitSignalBase + InterruptSignal();
  if (jobs == 0) std::printf("nothing is due\n");
  return first_failure;
}

}  // namespace idx
