#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "console.h"
#include "exit_status.h"

namespace idx {

bool ErrorIsTerminal() { return isatty(STDERR_FILENO) == 1; }

bool OutputIsTerminal() { return isatty(STDOUT_FILENO) == 1; }

size_t TerminalColumns() {
  struct winsize size = {};
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col >= 20) return size.ws_col;
  return 80;
}

// Asked as well as the error, because the write that failed may have been
// an earlier one, whose errno is gone.
bool OutputReaderGone(int error) {
  if (error == EPIPE) return true;
  struct pollfd out = {STDOUT_FILENO, POLLOUT, 0};
  return poll(&out, 1, 0) == 1 && (out.revents & POLLERR) != 0;
}

int ReaderGoneStatus() { return kExitSignalBase + SIGPIPE; }

}  // namespace idx
