// Per-thread message queues: posting from any thread, retrieval by the
// owning thread, key translation and dispatch. A posted message belongs to
// the queue of the thread that created its window; the quit request is a
// flag of the queue, answered as WM_QUIT once no posted message matches.

#include <ctime>
#include <new>

#include "win32/errors.h"
#include "win32/window.h"
#include "window_manager.h"

namespace win32 {
namespace {

// Milliseconds of the monotonic clock, cut to 32 bits: 5 s and 250,000,000 ns give 5250. The sum
// is made in 64 bits before the cast, so the result wraps to 0 after about 49.7 days instead of
// overflowing on the way.
DWORD TickCount() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<DWORD>(static_cast<uint64_t>(now.tv_sec) * 1000u +
                            static_cast<uint64_t>(now.tv_nsec) / 1000000u);
}

// A filter value, not a window: callers must compare with it before they look a filter up, or the
// lookup would reject it.
const HWND kThreadMessagesOnly = reinterpret_cast<HWND>(static_cast<INT_PTR>(-1));

// REQUIRES: the lock held.
bool Matches(WindowManager& manager, const MSG& msg, HWND window, UINT first, UINT last) {
  // Tested before the general window case, because this value is not null and would otherwise be
  // compared as a window. A null filter skips both branches and leaves only the range to decide.
  if (window == kThreadMessagesOnly) {
    if (msg.hwnd) return false;
  } else if (window && msg.hwnd != window && !manager.IsDescendant(window, msg.hwnd)) {
    return false;
  }
  // Only 0 and 0 together mean no range. Both ends are inclusive, and a range with first above
  // last matches nothing.
  return (first == 0 && last == 0) || (first <= msg.message && msg.message <= last);
}

// REQUIRES: the lock held.
bool Take(WindowManager& manager, DWORD thread, LPMSG out, HWND window, UINT first, UINT last,
          UINT remove) {
  ThreadQueue& queue = manager.QueueOf(thread);
  // Front to back, so the oldest match wins and the messages passed over keep their places.
  for (auto message = queue.posted.begin(); message != queue.posted.end(); ++message) {
    if (!Matches(manager, *message, window, first, last)) continue;
    *out = *message;
    // Erasing invalidates the iterator, which is harmless only because the function returns before
    // the loop can advance it.
    if (remove & PM_REMOVE) queue.posted.erase(message);
    return true;
  }
  // Reached only when no posted message matched. Messages that the filter rejects therefore do not
  // hold the quit request back.
  if (!queue.quit) return false;
  // The quit request ignores every filter, as on Windows.
  *out = {nullptr, WM_QUIT, static_cast<WPARAM>(queue.quit_code), 0, TickCount(), {0, 0}};
  if (remove & PM_REMOVE) queue.quit = false;
  return true;
}

// REQUIRES: the lock held.
BOOL Post(WindowManager& manager, DWORD thread, HWND window, UINT message, WPARAM wparam,
          LPARAM lparam) {
  ThreadQueue& queue = manager.QueueOf(thread);
  // Checked before the insertion, so the queue holds at most kMaxPostedMessages after a successful
  // post.
  if (queue.posted.size() >= kMaxPostedMessages) {
    SetLastError(ERROR_NOT_ENOUGH_QUOTA);
    return FALSE;
  }
  try {
    queue.posted.push_back({window, message, wparam, lparam, TickCount(), {0, 0}});
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  // The owner may be waiting with a filter that this message does not meet; it then finds nothing
  // and waits again.
  queue.arrived.notify_all();
  return TRUE;
}

// The character that a key gives without any shift state.
WPARAM CharacterOfKey(WPARAM key) {
  if (key >= 'A' && key <= 'Z') return key - 'A' + 'a';
  if (key >= '0' && key <= '9') return key;
  if (key >= VK_NUMPAD0 && key <= VK_NUMPAD9) return key - VK_NUMPAD0 + '0';
  switch (key) {
    case VK_SPACE:
      return ' ';
    case VK_RETURN:
      return '\r';
    case VK_ESCAPE:
      return 0x1B;
    case VK_BACK:
      return 0x08;
    case VK_TAB:
      return '\t';
    default:
      // Zero stands for "no character", and TranslateMessage then queues nothing.
      return 0;
  }
}

}  // namespace
}  // namespace win32

using win32::WindowManager;

extern "C" {

W32_API DWORD WINAPI GetCurrentThreadId(void) { return win32::CurrentThread(); }

W32_API BOOL WINAPI PostMessageA(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  const DWORD caller = win32::CurrentThread();
  WindowManager& manager = WindowManager::Get();
  auto lock = manager.Lock();
  // Without a window the message goes to the caller's own queue and is retrieved with a null hwnd.
  DWORD thread = caller;
  if (window) {
    win32::WindowRecord* record = manager.FindOrFail(window);
    if (!record) return FALSE;
    // The lock is held from this lookup through the post, so the record is not read while another
    // holder of the lock changes it.
    thread = record->thread;
  }
  return win32::Post(manager, thread, window, message, wparam, lparam);
}

W32_API BOOL WINAPI PostThreadMessageA(DWORD thread, UINT message, WPARAM wparam, LPARAM lparam) {
  WindowManager& manager = WindowManager::Get();
  auto lock = manager.Lock();
  if (!manager.HasQueue(thread)) {
    SetLastError(ERROR_INVALID_THREAD_ID);
    return FALSE;
  }
  return win32::Post(manager, thread, nullptr, message, wparam, lparam);
}

W32_API void WINAPI PostQuitMessage(int exit_code) {
  const DWORD thread = win32::CurrentThread();
  WindowManager& manager = WindowManager::Get();
  auto lock = manager.Lock();
  win32::ThreadQueue& queue = manager.QueueOf(thread);
  // A flag and one code, not a queue entry: a second call before the first is taken replaces the
  // code and still yields one WM_QUIT.
  queue.quit = true;
  queue.quit_code = exit_code;
  queue.arrived.notify_all();
}

W32_API BOOL WINAPI PeekMessageA(LPMSG msg, HWND window, UINT first, UINT last, UINT remove) {
  if (!msg) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const DWORD thread = win32::CurrentThread();
  WindowManager& manager = WindowManager::Get();
  auto lock = manager.Lock();
  // Null and kThreadMessagesOnly name no window, so they skip the existence check.
  if (window && window != win32::kThreadMessagesOnly && !manager.FindOrFail(window)) return FALSE;
  return win32::Take(manager, thread, msg, window, first, last, remove) ? TRUE : FALSE;
}

// The result has three values: 1 for a message, 0 for WM_QUIT and -1 for an error. A loop that
// tests only for nonzero would keep running on -1.
W32_API BOOL WINAPI GetMessageA(LPMSG msg, HWND window, UINT first, UINT last) {
  if (!msg) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  const DWORD thread = win32::CurrentThread();
  WindowManager& manager = WindowManager::Get();
  auto lock = manager.Lock();
  for (;;) {
    // A filter window must still exist at every round.
    if (window && window != win32::kThreadMessagesOnly && !manager.FindOrFail(window)) return -1;
    if (win32::Take(manager, thread, msg, window, first, last, PM_REMOVE)) {
      // Decided by the message number, so a WM_QUIT that was posted like any other message also
      // gives 0.
      return msg->message == WM_QUIT ? 0 : 1;
    }
    // The wait releases the lock, so other threads can post or change windows meanwhile. Each
    // wake-up, even a spurious one, repeats the filter check and the search.
    manager.QueueOf(thread).arrived.wait(lock);
  }
}

W32_API BOOL WINAPI TranslateMessage(const MSG* msg) {
  if (!msg) return FALSE;
  switch (msg->message) {
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
      // TRUE says that this was a key message, not that a character was queued.
      return TRUE;
    case WM_KEYDOWN:
      break;
    default:
      return FALSE;
  }
  const WPARAM character = win32::CharacterOfKey(msg->wParam);
  if (character == 0) return TRUE;
  const DWORD thread = win32::CurrentThread();
  WindowManager& manager = WindowManager::Get();
  auto lock = manager.Lock();
  // The character is the next message the thread reads.
  try {
    // With WM_USER waiting, a key down for 'A' leaves WM_CHAR 'a' first and WM_USER second. At the
    // back, the character would arrive after input that followed the key.
    manager.QueueOf(thread).posted.push_front(
        {msg->hwnd, WM_CHAR, character, msg->lParam, win32::TickCount(), {0, 0}});
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  }
  return TRUE;
}

W32_API LRESULT WINAPI DispatchMessageA(const MSG* msg) {
  if (!msg) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (!msg->hwnd) return 0;  // thread messages have no procedure
  // The procedure's result is passed back to the caller. This function touches no queue, so the
  // message must already have been retrieved.
  return SendMessageA(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

}  // extern "C"
