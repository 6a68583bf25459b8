// What the Linux timer of `idx scheduler install|remove|status` needs of the
// system: where the user's systemd units live, whether a systemd user
// manager runs, and calling its systemctl. Not thread-safe.
#ifndef IDX_SCHEDULER_SERVICE_H_
#define IDX_SCHEDULER_SERVICE_H_

#include <string>
#include <vector>

namespace idx {

// $XDG_CONFIG_HOME/systemd/user, else ~/.config/systemd/user; empty where
// the system has no such place.
std::string UserUnitFolder();

// The systemctl program to call when a systemd user manager runs, else
// empty. $IDXLIB_SYSTEMCTL, when set, decides instead (empty: none runs),
// so that tests and trials never reach the user's real manager.
std::string SystemctlProgram();

// Runs `program --user ARGS...` and waits; its stdout is kept in *output,
// its stderr passed on. Its exit status, or -1 when it could not be run.
int RunSystemctl(const std::string& program, const std::vector<std::string>& args,
                 std::string* output);

// True where the system has cron (so a crontab line can run run-due).
bool HasCron();

}  // namespace idx

#endif  // IDX_SCHEDULER_SERVICE_H_
