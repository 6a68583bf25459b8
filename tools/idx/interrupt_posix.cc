#include "interrupt.h"

#include <signal.h>

namespace idx {
namespace {

volatile sig_atomic_t g_signal = 0;

void RecordSignal(int number) {
  if (g_signal == 0) g_signal = number;
}

}  // namespace

void CatchInterrupts() {
  struct sigaction action = {};
  action.sa_handler = RecordSignal;
  sigemptyset(&action.sa_mask);
  // Restart interrupted reads and writes: the job notices the flag at its
  // next callback, and no system call in between should fail for it.
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

bool Interrupted() { return g_signal != 0; }

int InterruptSignal() { return g_signal; }

}  // namespace idx
