// The start that every subcommand shares: its arguments parsed, its help
// printed when asked, the registry store checked, and for the commands
// that work on one existing index ("COMMAND NAME [options]") the
// definition read. Not thread-safe.
#ifndef IDX_COMMAND_ARGS_H_
#define IDX_COMMAND_ARGS_H_

#include <string>
#include <vector>

#include "command_line.h"
#include "commands.h"
#include "idxlib/cidxdef.h"

namespace idx {

// Parses `args` of `command` against `options`. True when the command is
// to go on with *parsed; false when it is over, with *status its exit
// status: 0 after printing the help, else a failure already reported (a
// usage error, an unusable registry store).
bool StartCommand(const std::string& command, const Args& args,
                  const std::vector<OptionDef>& options, ParsedArgs* parsed, int* status);

// StartCommand, then the one positional NAME (short name or description)
// read into *definition. True when the command is to go on; false as for
// StartCommand, or when NAME is missing or names no index (reported). An
// entry that cannot be read is refused unless `accept_unreadable`
// (ResolveIndex).
bool StartNamedIndexCommand(const std::string& command, const Args& args,
                            const std::vector<OptionDef>& options, ParsedArgs* parsed,
                            CIDXDEF* definition, int* status, bool accept_unreadable = false);

}  // namespace idx

#endif  // IDX_COMMAND_ARGS_H_
