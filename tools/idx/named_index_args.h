// The arguments of the subcommands that work on one existing index
// ("COMMAND NAME [options]"): parsed, and the definition read.
#ifndef IDX_NAMED_INDEX_ARGS_H_
#define IDX_NAMED_INDEX_ARGS_H_

#include <string>
#include <vector>

#include "command_line.h"
#include "commands.h"
#include "idxlib/cidxdef.h"

namespace idx {

// Parses `args` against `options`, prints the help when asked (then *done
// is set and 0 returned), and otherwise reads the definition that the one
// positional NAME names (short name or description) into *definition.
// Returns kExitOk, or the exit status of a failure already reported.
int ParseNamedIndex(const std::string& command, const Args& args,
                    const std::vector<OptionDef>& options, ParsedArgs* parsed,
                    CIDXDEF* definition, bool* done);

}  // namespace idx

#endif  // IDX_NAMED_INDEX_ARGS_H_
