/*
 * Parses the arguments, answers a help request, then looks up the one name, returning at the first
 * step that ends the command.
 */
#include "named_index_args.h"

#include "definitions.h"
#include "help.h"
#include "messages.h"

namespace idx {

int ParseNamedIndex(const std::string& command, const Args& args,
                    const std::vector<OptionDef>& options, ParsedArgs* parsed,
                    CIDXDEF* definition, bool* done) {
  std::string error;
  *done = false;
  if (!ParseArgs(args, options, parsed, &error)) return UsageError(command, error);
  // Tested before the count, so help needs no NAME.
  if (parsed->HelpWanted()) {
    *done = true;
    return PrintHelp(command);
  }
  if (parsed->Positionals().size() != 1) return UsageError(command, "give one index NAME");
  return ResolveIndex(parsed->Positionals()[0], definition);
}

}  // namespace idx
