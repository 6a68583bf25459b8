// The help texts of idx and its subcommands, as printed by --help.
#ifndef IDX_HELP_H_
#define IDX_HELP_H_

#include <string>

namespace idx {

// The overview: what idx does and its subcommands.
const char* GeneralHelp();
// The help of one subcommand, or null for a name that is none.
const char* CommandHelp(const std::string& command);
// Prints the help of `command` on stdout and returns 0.
int PrintHelp(const std::string& command);

}  // namespace idx

#endif  // IDX_HELP_H_
