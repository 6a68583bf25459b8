// The Windows side of interrupt.h for code that waits on system objects:
// an event that is set once Ctrl-C or Ctrl-Break has been recorded, so that
// a wait can end on it as a POSIX wait ends on a signal.
#ifndef IDX_INTERRUPT_EVENT_WINDOWS_H_
#define IDX_INTERRUPT_EVENT_WINDOWS_H_

#include <windows.h>

namespace idx {

// A manual-reset event, set from the first interrupt on and never reset;
// nullptr before CatchInterrupts or when it could not be made. Owned by the
// interrupt handling: never closed by the caller.
HANDLE InterruptEvent();

}  // namespace idx

#endif  // IDX_INTERRUPT_EVENT_WINDOWS_H_
