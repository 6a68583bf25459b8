// The default progress dialog, shown modeless while an index job runs
// without a host progress callback, and the library's message pump, which
// keeps the host's windows and the dialog alive from inside the engine's
// callbacks. Everything runs on the thread of the job.
#ifndef IDXLIB_INDEXING_PROGRESS_DIALOG_H_
#define IDXLIB_INDEXING_PROGRESS_DIALOG_H_

#include "baseutil/cstring.h"
#include "core/internal_api.h"
#include "idxlib/cindex_callbacks.h"
#include "win32/window.h"

struct IDXENGINECONTEXT;

namespace idxlib {

// Dialog procedure of dialog 100. WM_INITDIALOG centres the dialog and keeps
// the creation parameter (the address of the progress record's
// cancelRequested) as the dialog's user data; the Cancel command (ID 2,
// also sent for Esc) stores 1 there and leaves the dialog open.
IDXLIB_INTERNAL_API INT_PTR CALLBACK ProgressDialogProc(HWND dialog, UINT message, WPARAM wparam,
                                                        LPARAM lparam);

// Shows `progress` in the context's dialog: 1 to go on, 0 once Cancel was
// used. Answers 1 without doing anything for a context that is not usable,
// without a dialog or without a record.
IDXLIB_INTERNAL_API int DefaultIndexProgress(_CINDEX_IPROGRESS_CBDATA* progress,
                                             IDXENGINECONTEXT* context);

// Writes the record into the dialog's controls (the name, file and time
// fields only when their text changed), shows the dialog, then drains the
// thread's queue through the dialog's keyboard handling (a quit message
// is posted again after the others, for the pump or the host to meet). Does nothing but
// drain for an unreadable record; nothing at all for a window that is gone.
// Always 1.
IDXLIB_INTERNAL_API int UpdateProgressDialog(HWND dialog, const _CINDEX_IPROGRESS_CBDATA* progress);

// Dispatches every waiting message of the thread, offering each first to
// the context's dialog and owner window. 1, or 0 when a quit message was
// among them; that one is posted again (same exit code) after the others,
// so the host's own message loop still ends.
IDXLIB_INTERNAL_API int PumpMessages(IDXENGINECONTEXT* context);

// String ID of a stage's text: 401 to 409 for stages 0 to 8, 401 otherwise.
IDXLIB_INTERNAL_API unsigned int GetStageTextId(int stage);

// The dialog's texts for free disk space in bytes ("%u Bytes" up to 1024,
// then KBytes, MBytes, GBytes with two truncated decimals) and for elapsed
// seconds (the user's time format, 24-hour, else "%02u:%02u:%02u").
IDXLIB_INTERNAL_API CSTRING FormatDiskSpace(unsigned int bytes);
IDXLIB_INTERNAL_API CSTRING FormatElapsedTime(unsigned int seconds);

}  // namespace idxlib

#endif  // IDXLIB_INDEXING_PROGRESS_DIALOG_H_
