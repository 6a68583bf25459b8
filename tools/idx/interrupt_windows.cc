// Ctrl-C and Ctrl-Break through the console control handler, recorded as
// the signals they are on POSIX (SIGINT, SIGTERM), so the exit status and
// the message are the same. The handler runs on a thread of its own; it
// only records the event.
#include <windows.h>

#include <atomic>
#include <csignal>

#include "interrupt.h"

namespace idx {
namespace {

std::atomic<int> g_signal{0};

BOOL WINAPI RecordControlEvent(DWORD event) {
  int number = event == CTRL_C_EVENT ? SIGINT : SIGTERM;
  int none = 0;
  g_signal.compare_exchange_strong(none, number);
  // Handled: the job stops through its callbacks. A closed console or an
  // ending session still ends the process once the handler returns.
  return TRUE;
}

}  // namespace

void CatchInterrupts() { SetConsoleCtrlHandler(RecordControlEvent, TRUE); }

bool Interrupted() { return g_signal.load() != 0; }

int InterruptSignal() { return g_signal.load(); }

}  // namespace idx
