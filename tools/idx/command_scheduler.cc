// idx scheduler: whether the scheduler is to be shown, from the library's
// registry switch.
#include <cstdio>

#include "command_args.h"
#include "commands.h"
#include "exit_status.h"
#include "idxlib/idxlib_c.h"
#include "messages.h"

namespace idx {

int RunScheduler(const Args& args) {
  ParsedArgs parsed;
  int status = kExitOk;
  if (!StartCommand("scheduler", args, {}, &parsed, &status)) return status;
  if (!parsed.Positionals().empty()) return UsageError("scheduler", "scheduler takes no arguments");
  std::printf("%s\n", IDXUTIL_ShowScheduler() ? "on" : "off");
  return kExitOk;
}

}  // namespace idx
