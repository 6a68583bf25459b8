// The log of the jobs that `idx run-due` starts: one line
// per job, "YYYY-MM-DD HH:MM  WHAT", appended to a file in the index base
// directory and written on stdout. The file is kept under about 1 MiB: a full
// one is moved to "<name>.old" first. Not thread-safe.
#ifndef IDX_RUN_LOG_H_
#define IDX_RUN_LOG_H_

#include <string>

namespace idx {

// The folder of the run files: the index base directory (the library's
// working folder, one per registry store on every system), else the
// registry store's folder when no base directory is stored.
std::string RunFolder();
// The log file's path: "run-due.log" in RunFolder().
std::string RunLogPath();
// The lock file of `idx run-due`: "run-due.lock" in the same folder.
std::string RunDueLockPath();
// The back-off state of `idx run-due`: "run-due.retry" in the same folder.
std::string RunDueRetryPath();

// Writes `line` stamped with the present local time on stdout and appends it
// to RunLogPath(). A log file that cannot be written is warned of once per
// process; the line on stdout still stands.
void LogRun(const std::string& line);

}  // namespace idx

#endif  // IDX_RUN_LOG_H_
