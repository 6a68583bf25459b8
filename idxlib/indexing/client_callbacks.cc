// The host's side of the status path: installing the four callbacks and
// the owner window of the default progress dialog.
#include "core/engine_context.h"
#include "idxlib/cindex.h"
#include "win32/probes.h"
#include "win32/window.h"

namespace {

// Null passes, so a host may leave out any callback. The cast through one plain function pointer
// type lets the same address check serve all four signatures; the pointer is only tested here, not
// called.
template <typename Callback>
bool IsNullOrCode(Callback callback) {
  using AnyFunction = void (*)(void);
  return callback == nullptr ||
         W32_IsCodeAddress(reinterpret_cast<FARPROC>(reinterpret_cast<AnyFunction>(callback)));
}

}  // namespace

int CINDEX::SetCallbacks(CINDEX_IPROGRESS_CALLBACK index_progress, void* index_progress_data,
                         CINDEX_SPROGRESS_CALLBACK search_progress, void* search_progress_data,
                         CINDEX_SFILEFOUND_CALLBACK file_found, void* file_found_data,
                         CINDEX_IDLE_CALLBACK idle, void* idle_data) {
  if (!IsValid()) return 0;
  // All four are checked before the first is stored, so one bad address returns 0 and leaves the
  // earlier callbacks and their user data in place.
  if (!IsNullOrCode(index_progress) || !IsNullOrCode(search_progress) ||
      !IsNullOrCode(file_found) || !IsNullOrCode(idle)) {
    return 0;
  }
  idxlib::StoreCallbacks(context, index_progress, index_progress_data, search_progress,
                         search_progress_data, file_found, file_found_data, idle, idle_data);
  return 1;
}

void CINDEX::SetDefaultCallbackInfo(HWND owner) {
  if (!IsValid()) return;
  // Null skips the window check and clears the stored owner; a stale handle is ignored, keeping
  // the previous one.
  if (owner != nullptr && !IsWindow(owner)) return;
  context->ownerWindow = owner;
}
