// The subcommands of idx. Each takes the arguments after its name, prints
// its results on stdout and its failures on stderr, and returns the exit
// status (exit_status.h).
#ifndef IDX_COMMANDS_H_
#define IDX_COMMANDS_H_

#include <string>
#include <vector>

namespace idx {

using Args = std::vector<std::string>;

int RunCreate(const Args& args);
int RunUpdate(const Args& args);
int RunEdit(const Args& args);
int RunRebuild(const Args& args);
int RunCheck(const Args& args);
int RunDelete(const Args& args);
int RunList(const Args& args);
int RunShow(const Args& args);
int RunSearch(const Args& args);
int RunWhich(const Args& args);
int RunBasedir(const Args& args);
int RunScheduler(const Args& args);
int RunSchedule(const Args& args);
int RunRunDue(const Args& args);
int RunWatch(const Args& args);

}  // namespace idx

#endif  // IDX_COMMANDS_H_
