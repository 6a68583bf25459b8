// End-to-end helpers that only POSIX has: idx with its stdout on a
// descriptor of the test's, idx run as another user (so that file modes
// bind it), and idx with its stderr on a pseudo-terminal.
#ifndef TESTS_E2E_E2E_SUPPORT_POSIX_H_
#define TESTS_E2E_E2E_SUPPORT_POSIX_H_

#include <sys/types.h>

#include <string>
#include <vector>

#include "e2e_support.h"

namespace e2e {

// Runs idx with `args`, writing its stdout to `stdout_fd`; run.out stays
// empty.
IdxRun RunIdxInto(const std::vector<std::string>& args, int stdout_fd);

// The user that RunIdxUnprivileged runs idx as: the caller itself, or an
// ordinary user (nobody's id) when the caller is the superuser, whom file
// modes do not bind.
uid_t UnprivilegedUser();
// Runs idx as UnprivilegedUser(), so that file modes bind it; the files it
// needs must be that user's (see MakeOwnedByUnprivilegedUser).
IdxRun RunIdxUnprivileged(const std::vector<std::string>& args);
// Gives `path` and everything below it to UnprivilegedUser().
void MakeOwnedByUnprivilegedUser(const std::string& path);

// idx started with stderr on a pseudo-terminal (so it draws its progress
// bar) and stdout captured to a file.
class TerminalIdx {
 public:
  explicit TerminalIdx(const std::vector<std::string>& args);
  ~TerminalIdx();
  // Reads the terminal until its output holds `text` or the process ends;
  // true when seen within `seconds`.
  bool WaitFor(const std::string& text, int seconds);
  void Signal(int number);
  // Waits for the end, draining the terminal meanwhile.
  IdxRun Finish();

 private:
  void Drain(int timeout_ms);

  pid_t pid_ = -1;
  int master_ = -1;
  std::string out_path_;
  std::string terminal_;
};

}  // namespace e2e

#endif  // TESTS_E2E_E2E_SUPPORT_POSIX_H_
