// The help texts of idx and its subcommands, as printed by --help.
#ifndef IDX_HELP_H_
#define IDX_HELP_H_

#include <string>

namespace idx {

// The overview: what idx does and its subcommands.
const char* GeneralHelp();
// Prints the help of `command` on stdout, the overview when `command` is
// empty or none, and returns 0.
int PrintHelp(const std::string& command);

}  // namespace idx

#endif  // IDX_HELP_H_
