/*
 * Places the files of scheduled runs in one folder and writes each log line to stdout and to the
 * log there. The folder is the index base folder from the registry, or the store's own folder when
 * none is given.
 */
#include "run_log.h"

#include <cstdio>

#include "idxlib/cidxreg.h"
#include "messages.h"
#include "paths.h"
#include "registry_store.h"
#include "schedule.h"

namespace idx {
namespace {

constexpr long kLogLimitBytes = 1024L * 1024L;

long FileSize(std::FILE* file) {
  // Where a file opened for appending stands at first is up to the platform, so the size is taken
  // at its end.
  if (std::fseek(file, 0, SEEK_END) != 0) return 0;
  return std::ftell(file);
}

}  // namespace

std::string RunFolder() {
  CIDXREG registry;
  const std::string base =
      registry.IsValid() ? static_cast<const char*>(registry.GetIndexBaseDir()) : "";
  return base.empty() ? ParentOf(RegistryStorePath()) : base;
}

std::string RunLogPath() { return RunFolder() + "/run-due.log"; }

std::string RunDueLockPath() { return RunFolder() + "/run-due.lock"; }

std::string RunDueRetryPath() { return RunFolder() + "/run-due.retry"; }

void LogRun(const std::string& line) {
  static bool warned = false;
  LocalMinute now = 0;
  std::string ignored;
  const std::string stamp = Now(&now, &ignored) ? LocalMinuteText(now) : "(time unknown)";
  const std::string text = stamp + "  " + line + "\n";
  std::fputs(text.c_str(), stdout);
  std::fflush(stdout);
  const std::string path = RunLogPath();
  std::FILE* file = std::fopen(path.c_str(), "a");
  if (file != nullptr && FileSize(file) > kLogLimitBytes) {
    // Closed before the rename, since Windows does not rename an open file; if the rename fails,
    // logging goes on in the same file.
    std::fclose(file);
    std::rename(path.c_str(), (path + ".old").c_str());
    file = std::fopen(path.c_str(), "a");
  }
  bool written = file != nullptr && std::fputs(text.c_str(), file) >= 0;
  if (file != nullptr && std::fclose(file) != 0) written = false;
  if (!written && !warned) {
    warned = true;
    Warn("the log '" + path + "' cannot be written; the jobs are logged on stdout only");
  }
}

}  // namespace idx
