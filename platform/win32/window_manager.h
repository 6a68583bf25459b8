// The window manager's state: the table of window records, the registered
// classes, the z-order and foreground window, and one message queue per
// thread. One mutex guards all of it; callers hold it (Lock()) only while
// they read or change records, never while a window procedure runs, so a
// record pointer is valid only under the lock and a handle must be looked
// up again after any call into a procedure.
#ifndef WIN32_WINDOW_MANAGER_H_
#define WIN32_WINDOW_MANAGER_H_

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "win32/probes.h"
#include "win32/window.h"

namespace win32 {

// What a rendering needs of a window: everything that decides how it looks
// and where. Kept apart from the behaviour below so that a renderer can be
// fed from it without touching the message machinery.
struct WindowAppearance {
  std::string class_name;
  std::string text;
  DWORD style = 0;     // WS_VISIBLE, WS_DISABLED, WS_MINIMIZE, ... live here
  DWORD ex_style = 0;
  RECT rect = {0, 0, 0, 0};  // parent's client pixels; screen for top-level
  std::string font_name;     // dialogs: the template's font
  WORD font_points = 0;
};

struct WindowRecord {
  HWND handle = nullptr;
  WindowAppearance look;
  WNDPROC proc = nullptr;
  HINSTANCE instance = nullptr;
  int id = 0;                   // control ID of a child
  LONG_PTR user_data = 0;       // GWLP_USERDATA
  std::vector<unsigned char> extra;  // class extra bytes; DWLP_* of dialogs
  HWND parent = nullptr;        // children only
  HWND owner = nullptr;         // top-level only
  std::vector<HWND> children;   // z-order, top first (= creation order)
  DWORD thread = 0;             // creator; its queue receives posts
  bool is_dialog = false;
  int default_id = 0;           // dialogs: the default push button's ID, 0: none
  bool destroying = false;
};

struct WindowClass {
  std::string name;
  WNDPROC proc = nullptr;
  int extra_bytes = 0;
  HINSTANCE instance = nullptr;
  ATOM atom = 0;
};

struct ThreadQueue {
  std::deque<MSG> posted;
  bool quit = false;
  int quit_code = 0;
  std::condition_variable arrived;
};

// The virtual screen and the frame metrics, in pixels.
constexpr int kScreenWidth = 1920;
constexpr int kScreenHeight = 1080;
constexpr int kCaptionHeight = 19;
constexpr int kBorderWidth = 1;
constexpr int kDialogFrameWidth = 3;

// Number of extra bytes of a dialog: its DWLP_MSGRESULT, DWLP_DLGPROC and
// DWLP_USER slots.
constexpr size_t kDialogExtraBytes = DWLP_USER + sizeof(LONG_PTR);
// As on Windows, a thread's queue refuses posts beyond this many messages.
constexpr size_t kMaxPostedMessages = 10000;

class WindowManager {
 public:
  static WindowManager& Get();

  std::unique_lock<std::mutex> Lock() { return std::unique_lock<std::mutex>(mutex_); }

  // REQUIRES: the lock held (for all members below).
  WindowRecord* Find(HWND window);
  // The record, or null with ERROR_INVALID_WINDOW_HANDLE set.
  WindowRecord* FindOrFail(HWND window);
  const WindowClass* FindClass(LPCSTR name) const;
  // Null when the name exists (ERROR_CLASS_ALREADY_EXISTS).
  const WindowClass* AddClass(WindowClass window_class);

  // Enters record (its handle assigned here) into the table, at the top of
  // the z-order of its siblings for a top-level window, below its siblings
  // for a child. Returns the handle. Throws std::bad_alloc when memory runs
  // out, with nothing entered.
  HWND Insert(std::unique_ptr<WindowRecord> record);
  // Removes window and its children from the table, the z-order, the
  // foreground and the queues.
  void RemoveTree(HWND window);

  // The sibling list (z-order, top first) that holds window.
  std::vector<HWND>* SiblingsOf(const WindowRecord& window);
  bool IsDescendant(HWND parent, HWND child);
  HWND TopLevelOf(HWND window);
  // Puts a top-level window at the top with the windows it owns above it;
  // a child at the top of its siblings.
  void BringToTop(HWND window);
  void Activate(HWND window);  // top of z-order and foreground
  HWND foreground() const { return foreground_; }
  void set_foreground(HWND window) { foreground_ = window; }
  // The top-level windows, top first.
  const std::vector<HWND>& top_level() const { return top_level_; }

  // The queue of thread, made on first use.
  ThreadQueue& QueueOf(DWORD thread);
  // Whether thread has a queue (has used this layer and still runs).
  bool HasQueue(DWORD thread) const { return queues_.count(thread) != 0; }
  // Drops the queue and the windows of a thread that ends.
  void EndThread(DWORD thread);

  // Screen position of the client area's upper-left corner of window.
  POINT ClientOrigin(const WindowRecord& window);

 private:
  WindowManager();
  void DropMessagesOf(HWND window);

  std::mutex mutex_;
  std::map<HWND, std::unique_ptr<WindowRecord>> windows_;
  std::vector<HWND> top_level_;  // z-order, top first
  HWND foreground_ = nullptr;
  std::vector<WindowClass> classes_;
  ATOM next_atom_ = 0xC000;
  uintptr_t next_handle_ = 0x10010;
  std::map<DWORD, std::unique_ptr<ThreadQueue>> queues_;
};

// The calling thread's ID; registers the thread (its queue is dropped when
// it ends). Takes the lock itself: REQUIRES the lock not held.
DWORD CurrentThread();

// Whether procedure points to code the process may run; a procedure that
// cannot run is refused where it is handed in, so that no later message
// faults.
template <typename Procedure>
bool IsRunnable(Procedure procedure) {
  // A C cast: procedure is a function pointer or a LONG_PTR holding one.
  return !IsBadCodePtr(reinterpret_cast<FARPROC>((uintptr_t)procedure));
}

// a + b for window coordinates. Callers may hand in any int, so a sum past
// the range of a LONG stops at its end instead of overflowing.
inline LONG AddCoordinates(LONG a, LONG b) {
  const int64_t sum = static_cast<int64_t>(a) + b;
  if (sum > std::numeric_limits<LONG>::max()) return std::numeric_limits<LONG>::max();
  if (sum < std::numeric_limits<LONG>::min()) return std::numeric_limits<LONG>::min();
  return static_cast<LONG>(sum);
}

// Frame widths around the client area that style and ex_style ask for.
RECT NonClientInsets(DWORD style, DWORD ex_style);

// The procedures of the predefined classes.
LRESULT StaticControlProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT ButtonControlProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// Creates a window of window_class as CreateWindowExA does. REQUIRES the lock not held.
// A class whose procedure is DefDlgProcA makes dialogs.
HWND CreateWindowOfClass(const WindowClass& window_class, DWORD ex_style, LPCSTR window_name,
                         DWORD style, int x, int y, int width, int height, HWND parent, int id,
                         HINSTANCE instance, LPVOID param);

// Reads/writes `size` bytes of window data at `index` as described for
// GetWindowLongPtrA. REQUIRES the lock not held.
bool GetWindowData(HWND window, int index, size_t size, LONG_PTR* value);
bool SetWindowData(HWND window, int index, size_t size, LONG_PTR value, LONG_PTR* previous);

}  // namespace win32

#endif  // WIN32_WINDOW_MANAGER_H_
