// The window manager's tables. See window_manager.h for the locking rule.

#include "window_manager.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <set>
#include <strings.h>

#include "win32/errors.h"

namespace win32 {

namespace {

// Ends the thread's part of the window manager when the thread ends, as
// Windows drops a thread's windows and queue with the thread. Window
// procedures are not called then: the thread is already leaving.
struct ThreadExit {
  // Zero means the thread never finished registering in CurrentThread, so the destructor has
  // nothing to drop.
  DWORD thread = 0;
  ~ThreadExit() {
    if (thread == 0) return;
    WindowManager& manager = WindowManager::Get();
    auto lock = manager.Lock();
    manager.EndThread(thread);
  }
};

thread_local ThreadExit thread_exit;
thread_local DWORD thread_id = 0;
// Atomic because CurrentThread draws an ID before it takes the lock. IDs go up in steps of 4:
// 0x104, 0x108, 0x10C.
std::atomic<DWORD> next_thread_id{0x104};

}  // namespace

WindowManager& WindowManager::Get() {
  // Leaked on purpose: threads that end during process exit still reach it.
  static WindowManager* manager = new WindowManager;
  return *manager;
}

WindowManager::WindowManager() {
  // The predefined classes. Dialogs get their procedure and extra bytes in
  // CreateDialogParamA; as a class they are reachable by name too.
  classes_.push_back({"STATIC", StaticControlProc, 0, nullptr, next_atom_++});
  // Atoms are handed out in order from 0xC000, so STATIC gets 0xC000, BUTTON 0xC001 and #32770
  // 0xC002; the first class added later gets 0xC003.
  classes_.push_back({"BUTTON", ButtonControlProc, 0, nullptr, next_atom_++});
  classes_.push_back({"#32770", DefDlgProcA, static_cast<int>(kDialogExtraBytes), nullptr,
                      next_atom_++});
}

// The first call on a thread draws an ID, makes the queue under the lock and then remembers the
// ID; later calls return it without locking. The ID is stored last, so if making the queue throws,
// the thread still counts as unregistered and the next call starts over.
DWORD CurrentThread() {
  if (thread_id != 0) return thread_id;
  DWORD id = next_thread_id.fetch_add(4);
  WindowManager& manager = WindowManager::Get();
  {
    auto lock = manager.Lock();
    manager.QueueOf(id);
  }
  thread_id = id;
  // Arms the destructor of thread_exit, which hands this ID to EndThread.
  thread_exit.thread = id;
  return id;
}

WindowRecord* WindowManager::Find(HWND window) {
  auto found = windows_.find(window);
  return found == windows_.end() ? nullptr : found->second.get();
}

WindowRecord* WindowManager::FindOrFail(HWND window) {
  WindowRecord* record = Find(window);
  if (!record) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return record;
}

// The result points into classes_, so it holds only until the next class is added; copy the class
// to use it after the lock is released.
const WindowClass* WindowManager::FindClass(LPCSTR name) const {
  if (!name) return nullptr;
  for (const WindowClass& window_class : classes_) {
    if (IS_INTRESOURCE(name) ? window_class.atom == LOWORD(name)
                             : strcasecmp(window_class.name.c_str(), name) == 0) {
      return &window_class;
    }
  }
  return nullptr;
}

const WindowClass* WindowManager::AddClass(WindowClass window_class) {
  // FindClass ignores case, so "button" clashes with the predefined "BUTTON".
  if (FindClass(window_class.name.c_str())) {
    SetLastError(ERROR_CLASS_ALREADY_EXISTS);
    return nullptr;
  }
  window_class.atom = next_atom_++;
  classes_.push_back(std::move(window_class));
  return &classes_.back();
}

// A parent named in the record must be in the table: it is looked up here without a null check, so
// the caller verifies it under the same lock.
HWND WindowManager::Insert(std::unique_ptr<WindowRecord> record) {
  HWND handle = reinterpret_cast<HWND>(next_handle_);
  next_handle_ += 4;
  record->handle = handle;
  // Read before the move below, which empties record.
  HWND parent = record->parent;
  windows_.emplace(handle, std::move(record));
  try {
    if (parent) {
      Find(parent)->children.push_back(handle);
    } else {
      top_level_.insert(top_level_.begin(), handle);
    }
  } catch (...) {
    // Without this, a failed list insertion would leave a record in the table that no sibling list
    // holds.
    windows_.erase(handle);
    throw;
  }
  return handle;
}

void WindowManager::RemoveTree(HWND window) {
  WindowRecord* root = Find(window);
  if (!root) return;
  // Unlinked first, while the record that names the parent still exists.
  if (std::vector<HWND>* siblings = SiblingsOf(*root)) {
    siblings->erase(std::remove(siblings->begin(), siblings->end(), window), siblings->end());
  }
  std::set<HWND> removed;
  std::vector<HWND> pending{window};
  while (!pending.empty()) {
    HWND current = pending.back();
    pending.pop_back();
    WindowRecord* record = Find(current);
    if (!record) continue;
    // The child handles are copied out before the erase below frees the record that holds them.
    pending.insert(pending.end(), record->children.begin(), record->children.end());
    removed.insert(current);
    // Must come before the erase: it reads the creating thread from the record.
    DropMessagesOf(current);
    windows_.erase(current);
  }
  if (removed.count(foreground_)) foreground_ = nullptr;
  // Windows of other threads may still name a removed window as owner.
  for (auto& entry : windows_) {
    if (removed.count(entry.second->owner)) entry.second->owner = nullptr;
  }
}

std::vector<HWND>* WindowManager::SiblingsOf(const WindowRecord& window) {
  if (!window.parent) return &top_level_;
  WindowRecord* parent = Find(window.parent);
  return parent ? &parent->children : nullptr;
}

// Follows parent links, not owners, and a window does not count as its own descendant.
bool WindowManager::IsDescendant(HWND parent, HWND child) {
  WindowRecord* record = Find(child);
  while (record && record->parent) {
    if (record->parent == parent) return true;
    record = Find(record->parent);
  }
  return false;
}

HWND WindowManager::TopLevelOf(HWND window) {
  WindowRecord* record = Find(window);
  while (record && record->parent) record = Find(record->parent);
  return record ? record->handle : nullptr;
}

void WindowManager::BringToTop(HWND window) {
  WindowRecord* record = Find(window);
  if (!record) return;
  std::vector<HWND>* siblings = SiblingsOf(*record);
  if (!siblings) return;
  if (record->parent) {
    siblings->erase(std::remove(siblings->begin(), siblings->end(), window), siblings->end());
    siblings->insert(siblings->begin(), window);
    return;
  }
  // An owned window always lies above its owner: the windows that window
  // owns, directly or through others, come along in their present order.
  std::set<HWND> lifted{window};
  // One pass can miss indirect ownership. With the list C, B, A, where A owns B and B owns C,
  // lifting A finds B in the first pass, after C was already skipped; the second pass finds C.
  for (bool grew = true; grew;) {
    grew = false;
    for (HWND candidate : top_level_) {
      WindowRecord* other = Find(candidate);
      if (other && !lifted.count(candidate) && lifted.count(other->owner)) {
        lifted.insert(candidate);
        grew = true;
      }
    }
  }
  std::vector<HWND> moved;
  for (HWND candidate : top_level_) {
    if (candidate != window && lifted.count(candidate)) moved.push_back(candidate);
  }
  // The lists run top first, so adding window last puts it below everything it owns: D, C, B, A
  // becomes C, B, A, D when A is lifted.
  moved.push_back(window);
  top_level_.erase(std::remove_if(top_level_.begin(), top_level_.end(),
                                  [&](HWND h) { return lifted.count(h) != 0; }),
                   top_level_.end());
  top_level_.insert(top_level_.begin(), moved.begin(), moved.end());
}

void WindowManager::Activate(HWND window) {
  HWND top = TopLevelOf(window);
  if (!top) return;
  BringToTop(top);
  foreground_ = top;
}

ThreadQueue& WindowManager::QueueOf(DWORD thread) {
  // The map holds pointers, so the returned reference survives the entry of other threads and ends
  // with EndThread.
  std::unique_ptr<ThreadQueue>& queue = queues_[thread];
  if (!queue) queue.reset(new ThreadQueue);
  return *queue;
}

void WindowManager::EndThread(DWORD thread) {
  queues_.erase(thread);
  for (;;) {
    // The search restarts after each removal, because RemoveTree may erase several entries and the
    // iterator with them.
    auto owned = std::find_if(windows_.begin(), windows_.end(),
                              [&](const auto& entry) { return entry.second->thread == thread; });
    if (owned == windows_.end()) break;
    RemoveTree(owned->first);
  }
}

void WindowManager::DropMessagesOf(HWND window) {
  WindowRecord* record = Find(window);
  if (!record) return;
  // Uses find rather than QueueOf, which would make a new queue for a thread that EndThread has
  // just dropped.
  auto queue = queues_.find(record->thread);
  if (queue == queues_.end()) return;
  std::deque<MSG>& posted = queue->second->posted;
  posted.erase(std::remove_if(posted.begin(), posted.end(),
                              [&](const MSG& msg) { return msg.hwnd == window; }),
               posted.end());
}

// Adds the frame insets to the window's position, then the same for each parent up to the top. A
// captioned window at (100, 50) has its client area at (103, 72); a frameless child at (10, 10) in
// it gives (113, 82).
POINT WindowManager::ClientOrigin(const WindowRecord& window) {
  RECT insets = NonClientInsets(window.look.style, window.look.ex_style);
  POINT origin = {AddCoordinates(window.look.rect.left, insets.left),
                  AddCoordinates(window.look.rect.top, insets.top)};
  if (WindowRecord* parent = window.parent ? Find(window.parent) : nullptr) {
    POINT base = ClientOrigin(*parent);
    origin.x = AddCoordinates(origin.x, base.x);
    origin.y = AddCoordinates(origin.y, base.y);
  }
  return origin;
}

RECT NonClientInsets(DWORD style, DWORD ex_style) {
  LONG frame = 0;
  if ((style & WS_DLGFRAME) || (ex_style & WS_EX_DLGMODALFRAME)) {
    frame = kDialogFrameWidth;
  } else if (style & WS_BORDER) {
    frame = kBorderWidth;
  }
  RECT insets = {frame, frame, frame, frame};
  // WS_CAPTION is WS_BORDER and WS_DLGFRAME together, so both bits must be set. Such a window has
  // insets of 3 at the left, right and bottom, and 3 + 19 = 22 at the top.
  if ((style & WS_CAPTION) == WS_CAPTION) insets.top += kCaptionHeight;
  return insets;
}

}  // namespace win32
