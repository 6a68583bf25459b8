// Ctrl-C and Ctrl-Break through the console control handler, recorded as
// the signals they are on POSIX (SIGINT, SIGTERM), so the exit status and
// the message are the same; a closed console, a logoff or a shutdown is
// recorded as SIGTERM too. The handler runs on a thread of its own; it
// only records the event.
#include <windows.h>

#include <atomic>
#include <csignal>

#include "interrupt.h"
#include "interrupt_event_windows.h"

namespace idx {
namespace {

std::atomic<int> g_signal{0};
std::atomic<HANDLE> g_event{nullptr};

// The system ends the process once the handler of a closed console, a
// logoff or a shutdown returns, and gives it about five seconds. The
// handler waits most of them, so that the job can end as cancelled first:
// the process ends as soon as the job has.
constexpr DWORD kEndingGraceMs = 4000;

BOOL WINAPI RecordControlEvent(DWORD event) {
  int number = event == CTRL_C_EVENT ? SIGINT : SIGTERM;
  int none = 0;
  g_signal.compare_exchange_strong(none, number);
  HANDLE event_handle = g_event.load();
  if (event_handle != nullptr) SetEvent(event_handle);
  // Handled: the job stops through its callbacks.
  if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
    Sleep(kEndingGraceMs);
  }
  return TRUE;
}

}  // namespace

void CatchInterrupts() {
  if (g_event.load() == nullptr) g_event.store(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  SetConsoleCtrlHandler(RecordControlEvent, TRUE);
}

HANDLE InterruptEvent() { return g_event.load(); }

bool Interrupted() { return g_signal.load() != 0; }

int InterruptSignal() { return g_signal.load(); }

}  // namespace idx
