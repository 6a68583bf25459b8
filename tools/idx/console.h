// The console that idx writes to: whether stderr is a terminal for the
// progress bar, its width, and whether stdout's reader went away. Reads the
// process's standard handles only; no state.
#ifndef IDX_CONSOLE_H_
#define IDX_CONSOLE_H_

#include <cstddef>

namespace idx {

// True when stderr is a terminal, where a carriage return redraws the
// progress bar's line in place.
bool ErrorIsTerminal();

// True when stdout is a terminal (for colour and the default context lines).
bool OutputIsTerminal();

// Columns of the terminal on stderr; 80 when unknown or narrower than 20.
size_t TerminalColumns();

// True when stdout is a pipe or socket that nobody reads any more; `error`
// is the system's error of the write or flush that failed (0 if unknown).
bool OutputReaderGone(int error);

// The exit status for output whose reader went away: the one a shell shows
// for a program ended by SIGPIPE where there is such a signal.
int ReaderGoneStatus();

}  // namespace idx

#endif  // IDX_CONSOLE_H_
