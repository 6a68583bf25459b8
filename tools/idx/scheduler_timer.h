// The system's timer that runs `idx run-due`, as `idx scheduler install`,
// `remove` and `status` hand it over: on Linux a systemd user timer (or a
// crontab line where systemd does not run), on Windows a task of the task
// scheduler. Each reports its own failures (one `idx: ...` line); the
// scheduler switch is the caller's. Not thread-safe.
#ifndef IDX_SCHEDULER_TIMER_H_
#define IDX_SCHEDULER_TIMER_H_

#include <string>

namespace idx {

// Has the timer run `program run-due` every five minutes, with `store` as
// its registry store, and says what was done on stdout. kExitOk, or the
// exit status of the failure reported.
int InstallTimer(const std::string& program, const std::string& store);

// Takes the timer away, where it is installed, and says so. kExitOk
// (nothing installed included), or the exit status of the failure reported.
int RemoveTimer();

// The line `timer: ...` (or `task: ...`) of `idx scheduler status`: where
// the timer is and what the system says of it.
std::string TimerStatusLine();

// The full path of the running idx program, or empty when it cannot be had.
std::string ProgramPath();

}  // namespace idx

#endif  // IDX_SCHEDULER_TIMER_H_
