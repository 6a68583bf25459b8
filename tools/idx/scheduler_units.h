// The texts that hand `idx run-due` to the system's timer: a systemd user
// service and timer, or the crontab line where systemd does not run. Both
// run it every five minutes at the lowest CPU and disk priority, with the
// registry store given explicitly so that the timer sees the indexes the
// user sees. Pure functions.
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

// True when `text` can be written into a unit file or a crontab line (it
// holds no control character: those files are line based).
bool CanBeInUnit(const std::string& text);

}  // namespace idx

#endif  // IDX_SCHEDULER_UNITS_H_
