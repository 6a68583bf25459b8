#include <windows.h>

#include "scheduler_service.h"

namespace idx {

// Windows has no systemd and no cron: the commands say so, and point at the
// system's own task scheduler.
std::string UserUnitFolder() { return std::string(); }

std::string SystemctlProgram() { return std::string(); }

int RunSystemctl(const std::string&, const std::vector<std::string>&, std::string* output) {
  output->clear();
  return -1;
}

bool HasCron() { return false; }

std::string ProgramPath() {
  char path[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return std::string();
  return std::string(path, length);
}

}  // namespace idx
