/*
 * Runs the opening steps of a subcommand as a chain that stops at the first step to fail, with the
 * exit status left in *status. Arguments are parsed first, then help is answered, then the
 * registry store is tried, so help prints even when the store cannot be used. The named form adds
 * the lookup of one index.
 */
#include "command_args.h"

#include "definitions.h"
#include "exit_status.h"
#include "help.h"
#include "messages.h"
#include "registry_store.h"

namespace idx {

bool StartCommand(const std::string& command, const Args& args,
                  const std::vector<OptionDef>& options, ParsedArgs* parsed, int* status) {
  std::string error;
  if (!ParseArgs(args, options, parsed, &error)) {
    *status = UsageError(command, error);
    return false;
  }
  if (parsed->HelpWanted()) {
    *status = PrintHelp(command);
    return false;
  }
  *status = UseRegistryNamedByEnvironment();
  // Checked only once the environment's choice of registry is accepted.
  if (*status == kExitOk) *status = CheckRegistryStore();
  return *status == kExitOk;
}

bool StartNamedIndexCommand(const std::string& command, const Args& args,
                            const std::vector<OptionDef>& options, ParsedArgs* parsed,
                            CIDXDEF* definition, int* status, bool accept_unreadable) {
  if (!StartCommand(command, args, options, parsed, status)) return false;
  if (parsed->Positionals().size() != 1) {
    *status = UsageError(command, "give one index NAME");
    return false;
  }
  *status = ResolveIndex(parsed->Positionals()[0], definition, accept_unreadable);
  return *status == kExitOk;
}

}  // namespace idx
