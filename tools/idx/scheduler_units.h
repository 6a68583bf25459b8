// The texts that hand `idx run-due` to the system's timer: a systemd user
// service and timer, or the crontab line where systemd does not run, and on
// Windows a task of the task scheduler. Each runs it every five minutes at
// a low CPU and disk priority, so that the timer sees the indexes the user
// sees (on Linux with the registry store given explicitly). Pure functions.
#ifndef IDX_SCHEDULER_UNITS_H_
#define IDX_SCHEDULER_UNITS_H_

#include <string>

namespace idx {

constexpr const char kServiceUnitName[] = "idx-run-due.service";
constexpr const char kTimerUnitName[] = "idx-run-due.timer";

// The service that runs `program run-due` once with `store` as its registry
// store. REQUIRES: neither holds a control character (CanBeInUnit).
std::string ServiceUnitText(const std::string& program, const std::string& store);
// The timer that starts the service every five minutes.
std::string TimerUnitText();
// The crontab line for the same, its error lines appended to `log`.
// REQUIRES: as ServiceUnitText.
std::string CronLine(const std::string& program, const std::string& store, const std::string& log);

// The name of the task on Windows, and its definition as the task
// scheduler imports it (declared as UTF-16, the form it is to be written
// in): `program run-due` every five minutes for the user who installs it,
// while that user is logged on, below normal priority, without time limit,
// one run at a time, a run missed made up for when the computer is back.
// REQUIRES: as ServiceUnitText.
constexpr const char kTaskName[] = "idx run-due";
std::string TaskDefinitionText(const std::string& program);

// True when `text` can be written into a unit file or a crontab line (it
// holds no control character: those files are line based).
bool CanBeInUnit(const std::string& text);

}  // namespace idx

#endif  // IDX_SCHEDULER_UNITS_H_
