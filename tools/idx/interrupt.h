// Ctrl-C (SIGINT) and SIGTERM during a job. The handler only records the
// signal; the job's callbacks see it and answer the engine "stop", so the job
// ends as cancelled and the index stays consistent. Process-wide state.
#ifndef IDX_INTERRUPT_H_
#define IDX_INTERRUPT_H_

namespace idx {

// Installs the handler for SIGINT and SIGTERM. Later signals of either kind
// are recorded as well; the first one decides the exit status.
void CatchInterrupts();

// True once a signal arrived since CatchInterrupts.
bool Interrupted();

// The number of the first signal that arrived, or 0.
int InterruptSignal();

}  // namespace idx

#endif  // IDX_INTERRUPT_H_
