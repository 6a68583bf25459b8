// The lines idx writes on stderr when something goes wrong, and the mapping
// of a job's CINDEXERR to a line and an exit status. Every failure ends
// with one line that says what happened and what to do.
#ifndef IDX_MESSAGES_H_
#define IDX_MESSAGES_H_

#include <string>

#include "idxlib/cindexerr.h"

namespace idx {

// Writes "idx: <message>" on stderr and returns `status`. Control
// characters that the message quotes from the user are escaped, so it is
// always one line.
int Fail(int status, const std::string& message);
// Writes "idx: warning: <message>" on stderr, escaped as Fail does; the
// command goes on.
void Warn(const std::string& message);
// A usage error: the message, a pointer to the command's help, status 2.
int UsageError(const std::string& command, const std::string& message);

// The job that produced a result, for the wording of its message.
enum class Job { kCreate, kUpdate, kRebuild, kDelete, kSearch, kCheck };

// The exit status for `result` of `job` on index `name` (empty for a search
// over several indexes). Success (1 or more) gives 0, with a warning when
// the engine could not read some files; anything else writes its line.
int ReportJobResult(Job job, CINDEXERR result, const std::string& name);

}  // namespace idx

#endif  // IDX_MESSAGES_H_
