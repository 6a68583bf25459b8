// Windows without a display: creation, the state a host reads back,
// destruction and refused handles, window data, z-order and positions.

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "win32/errors.h"
#include "win32/window.h"

namespace {

// One delivery to RecordingProc. Tests clear the shared record, make a call, then compare what
// arrived in between, so entries stay in order of arrival. The lparam is left out, since for
// messages such as WM_CREATE it points to data that lasts only for the call.
struct Seen {
  HWND window;
  UINT message;
  WPARAM wparam;
};

// No lock guards this. The tests that start a second thread use IdxPlain windows, whose procedure
// is DefWindowProcA, so RecordingProc runs on the test's thread only. Keep to that when adding
// threaded tests.
std::vector<Seen> seen;
// What RecordingProc returns for WM_CREATE: 0 lets creation go on, -1 makes CreateWindowExA fail.
// SetUp puts it back to 0 so that a refusal does not leak into the next test.
LRESULT create_answer = 0;

// Records before it answers, so even a window refused during creation leaves its handle behind.
// WM_NCCREATE goes on to DefWindowProcA, whose nonzero answer is needed for creation to reach
// WM_CREATE.
LRESULT CALLBACK RecordingProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  seen.push_back({window, message, wparam});
  if (message == WM_CREATE) {
    // Only for WM_CREATE is lparam read as this structure. A creation parameter given to a window
    // with this procedure must be null or point to an int that is still alive.
    const CREATESTRUCTA* create = reinterpret_cast<const CREATESTRUCTA*>(lparam);
    // The creation parameter travels in the record.
    if (create->lpCreateParams) *static_cast<int*>(create->lpCreateParams) += 1;
    return create_answer;
  }
  return DefWindowProcA(window, message, wparam, lparam);
}

// Filters by window because a call on one window can also bring messages to its children and owned
// windows, and these would upset an exact comparison.
std::vector<UINT> MessagesOf(HWND window) {
  std::vector<UINT> messages;
  for (const Seen& entry : seen) {
    if (entry.window == window) messages.push_back(entry.message);
  }
  return messages;
}

class WindowTest : public ::testing::Test {
 protected:
  // Runs once for the suite, not once per test: a class name that is already registered is
  // refused, as CreationFailures checks, so doing this in SetUp would fail from the second test
  // on.
  static void SetUpTestSuite() {
    WNDCLASSA window_class = {};
    window_class.lpfnWndProc = RecordingProc;
    // Room for two pointers behind each window, 16 bytes with 8-byte pointers, so pointer slots
    // start at offsets 0 and 8. WindowDataRoundTripsAndRefusesBadSlots depends on this size for
    // its bad offsets.
    window_class.cbWndExtra = static_cast<int>(2 * sizeof(LONG_PTR));
    window_class.lpszClassName = "IdxRecording";
    ASSERT_NE(RegisterClassA(&window_class), 0);
    // Windows of these classes go straight to DefWindowProcA and leave nothing in the record.
    // IdxHostFrame is kept apart from IdxPlain so that a search by class and title has a single
    // window to find.
    for (const char* plain : {"IdxPlain", "IdxHostFrame"}) {
      WNDCLASSA plain_class = {};
      plain_class.lpfnWndProc = DefWindowProcA;
      plain_class.lpszClassName = plain;
      ASSERT_NE(RegisterClassA(&plain_class), 0);
    }
  }

  void SetUp() override {
    // Also drops the WM_DESTROY and WM_NCDESTROY entries that the previous test's TearDown caused
    // after its last check.
    seen.clear();
    create_answer = 0;
  }

  // The IsWindow check is needed because a test may have destroyed a window itself, and because
  // destroying a parent or owner, which comes earlier in the list, takes its children and owned
  // windows along.
  void TearDown() override {
    for (HWND window : created_) {
      if (IsWindow(window)) DestroyWindow(window);
    }
  }

  // Takes edges and passes on a position and a size: the default {10, 20, 310, 220} becomes a 300
  // by 200 window at (10, 20). The id travels in the menu argument, which Windows reads as the
  // control id when WS_CHILD is set. Call it on the test's own thread, because TearDown destroys
  // the window from there.
  HWND Create(const char* class_name, const char* text, DWORD style, HWND parent = nullptr,
              int id = 0, RECT rect = {10, 20, 310, 220}) {
    HWND window = CreateWindowExA(0, class_name, text, style, rect.left, rect.top,
                                  rect.right - rect.left, rect.bottom - rect.top, parent,
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr,
                                  nullptr);
    if (window) created_.push_back(window);
    return window;
  }

  std::vector<HWND> created_;
};

TEST_F(WindowTest, PlainOwnerWindowKeepsWhatItWasCreatedWith) {
  HWND owner = Create("IdxHostFrame", "Host Window", WS_OVERLAPPED | WS_CAPTION);
  ASSERT_NE(owner, nullptr);
  EXPECT_TRUE(IsWindow(owner));
  EXPECT_FALSE(IsWindowVisible(owner));
  EXPECT_TRUE(IsWindowEnabled(owner));

  char text[64];
  EXPECT_EQ(GetWindowTextA(owner, text, sizeof(text)), 11);
  EXPECT_STREQ(text, "Host Window");
  EXPECT_EQ(GetWindowTextLengthA(owner), 11);
  // A size of 5 counts the terminator, so four characters fit and the answer is the number copied,
  // not the full 11.
  EXPECT_EQ(GetWindowTextA(owner, text, 5), 4);  // cut, terminated
  EXPECT_STREQ(text, "Host");
  EXPECT_EQ(GetClassNameA(owner, text, sizeof(text)), 12);
  EXPECT_STREQ(text, "IdxHostFrame");
  // Class and title are both matched without regard to case.
  EXPECT_EQ(FindWindowA("idxhostframe", "host window"), owner);

  EXPECT_TRUE(SetWindowTextA(owner, "Renamed"));
  EXPECT_EQ(GetWindowTextA(owner, text, sizeof(text)), 7);
  EXPECT_STREQ(text, "Renamed");
  EXPECT_TRUE(SetWindowTextA(owner, nullptr));
  EXPECT_EQ(GetWindowTextLengthA(owner), 0);

  RECT rect;
  ASSERT_TRUE(GetWindowRect(owner, &rect));
  EXPECT_EQ(rect.left, 10);
  EXPECT_EQ(rect.top, 20);
  EXPECT_EQ(rect.right, 310);
  EXPECT_EQ(rect.bottom, 220);
  // A caption and the dialog frame that WS_CAPTION brings.
  ASSERT_TRUE(GetClientRect(owner, &rect));
  // A client rectangle starts at (0, 0), so right and bottom are its width and height. The outer
  // 300 by 200 loses the frame on both sides, and the height loses the caption once.
  EXPECT_EQ(rect.right, 300 - 2 * GetSystemMetrics(SM_CXDLGFRAME));
  EXPECT_EQ(rect.bottom,
            200 - 2 * GetSystemMetrics(SM_CYDLGFRAME) - GetSystemMetrics(SM_CYCAPTION));
}

TEST_F(WindowTest, CreationSendsNcCreateThenCreateAndCanBeRefused) {
  int calls = 0;
  // Called directly because Create has no way to pass a creation parameter. The window is then
  // added to created_ by hand so that TearDown still destroys it.
  HWND window = CreateWindowExA(0, "IdxRecording", "", 0, 0, 0, 10, 10, nullptr, nullptr,
                                nullptr, &calls);
  ASSERT_NE(window, nullptr);
  created_.push_back(window);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(MessagesOf(window), (std::vector<UINT>{WM_NCCREATE, WM_CREATE}));

  // Empties the record so that its front entry belongs to the refused window. The failed call
  // returns null, so the record is the only place its handle can be read from.
  seen.clear();
  create_answer = -1;
  HWND refused = Create("IdxRecording", "", 0);
  EXPECT_EQ(refused, nullptr);
  ASSERT_GE(seen.size(), 2u);
  EXPECT_FALSE(IsWindow(seen.front().window));  // it was destroyed again
}

TEST_F(WindowTest, CreationFailures) {
  SetLastError(0);
  EXPECT_EQ(Create(nullptr, "x", 0), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CANNOT_FIND_WND_CLASS));
  // An integer atom in place of a name pointer. It must be looked up as a number, since reading it
  // as a string address would touch arbitrary memory.
  EXPECT_EQ(Create(MAKEINTATOM(0x7777), "x", 0), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CANNOT_FIND_WND_CLASS));
  SetLastError(0);
  EXPECT_EQ(Create("IdxNeverRegistered", "x", 0), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CANNOT_FIND_WND_CLASS));
  // A child without a parent and a child with a bad parent handle fail with different codes, so
  // the two causes stay distinguishable.
  EXPECT_EQ(Create("IdxPlain", "x", WS_CHILD), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TLW_WITH_WSCHILD));
  EXPECT_EQ(Create("IdxPlain", "x", WS_CHILD, reinterpret_cast<HWND>(0x1234)), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));

  WNDCLASSA duplicate = {};
  duplicate.lpfnWndProc = RecordingProc;
  // Differs from the registered IdxRecording only in case, which still counts as the same class.
  duplicate.lpszClassName = "idxrecording";
  EXPECT_EQ(RegisterClassA(&duplicate), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_ALREADY_EXISTS));
  WNDCLASSA no_code = {};
  // A non-null address that can be read but holds a variable, so a null check alone would let it
  // through.
  no_code.lpfnWndProc = reinterpret_cast<WNDPROC>(&duplicate);  // data, not code
  no_code.lpszClassName = "IdxNoCode";
  EXPECT_EQ(RegisterClassA(&no_code), 0);
  EXPECT_EQ(RegisterClassA(nullptr), 0);
}

TEST_F(WindowTest, EnableWindowAnswersThePreviousStateAndNotifiesChanges) {
  HWND owner = Create("IdxRecording", "Owner", WS_OVERLAPPED);
  ASSERT_NE(owner, nullptr);
  struct Step {
    BOOL enable;
    BOOL was_disabled;
    bool notified;
  };
  // The window starts enabled, and the four steps cover each change and each repeat. Step one
  // disables it: the answer is FALSE because it was not disabled before, and one message arrives
  // with wparam 0. Step two repeats that: the answer is TRUE and nothing is sent.
  const Step steps[] = {
      {FALSE, FALSE, true}, {FALSE, TRUE, false}, {TRUE, TRUE, true}, {TRUE, FALSE, false}};
  for (const Step& step : steps) {
    seen.clear();
    // Both sides are reduced to true or false because a BOOL may be any nonzero value.
    EXPECT_EQ(EnableWindow(owner, step.enable) != FALSE, step.was_disabled != FALSE);
    EXPECT_EQ(IsWindowEnabled(owner) != FALSE, step.enable != FALSE);
    EXPECT_EQ(MessagesOf(owner).size(), step.notified ? 1u : 0u);
    if (step.notified) {
      EXPECT_EQ(seen[0].wparam, static_cast<WPARAM>(step.enable));
    }
  }
  // The style word holds the same state.
  EnableWindow(owner, FALSE);
  EXPECT_TRUE(GetWindowLongA(owner, GWL_STYLE) & WS_DISABLED);
  EnableWindow(owner, TRUE);
}

TEST_F(WindowTest, ShowWindowAnswersThePreviousVisibilityAndActivates) {
  HWND window = Create("IdxRecording", "Shown", WS_POPUP);
  // The child has its own WS_VISIBLE bit from the start, but IsWindowVisible also asks the
  // parents. Showing the parent alone is therefore enough to make it visible below.
  HWND child = Create("IdxPlain", "", WS_CHILD | WS_VISIBLE, window, 5);
  ASSERT_NE(child, nullptr);
  EXPECT_FALSE(IsWindowVisible(child));  // its parent is hidden

  seen.clear();
  EXPECT_FALSE(ShowWindow(window, SW_SHOW));
  EXPECT_TRUE(IsWindowVisible(window));
  EXPECT_TRUE(IsWindowVisible(child));
  EXPECT_EQ(GetForegroundWindow(), window);
  EXPECT_EQ(GetTopWindow(nullptr), window);
  EXPECT_EQ(MessagesOf(window), (std::vector<UINT>{WM_SHOWWINDOW}));

  seen.clear();
  EXPECT_TRUE(ShowWindow(window, SW_SHOWNORMAL));
  EXPECT_TRUE(MessagesOf(window).empty());  // no change, no message
  EXPECT_TRUE(ShowWindow(window, SW_HIDE));
  EXPECT_FALSE(IsWindowVisible(window));
  EXPECT_NE(GetForegroundWindow(), window);
  // FALSE here means the window was hidden before, not that the call failed. It becomes visible
  // without taking the foreground.
  EXPECT_FALSE(ShowWindow(window, SW_SHOWNOACTIVATE));
  EXPECT_NE(GetForegroundWindow(), window);
  // The window is visible by now, so FALSE cannot be the previous visibility. It reports the
  // unknown command, and the last error tells the two meanings apart.
  EXPECT_FALSE(ShowWindow(window, 99));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(WindowTest, DestroyWindowTakesChildrenAndOwnedWindowsInWindowsOrder) {
  HWND owner = Create("IdxRecording", "Owner", WS_OVERLAPPED);
  HWND popup = Create("IdxRecording", "Owned", WS_POPUP, owner);
  HWND child = Create("IdxRecording", "", WS_CHILD, owner, 7);
  HWND grandchild = Create("IdxRecording", "", WS_CHILD, child, 8);
  ASSERT_NE(grandchild, nullptr);
  ASSERT_EQ(GetWindow(popup, GW_OWNER), owner);
  // Left in the queue on purpose, to show at the end that destroying a window also discards the
  // messages posted to it.
  PostMessageA(child, WM_USER, 0, 0);

  seen.clear();
  EXPECT_TRUE(DestroyWindow(owner));
  std::vector<std::pair<HWND, UINT>> order;
  for (const Seen& entry : seen) {
    if (entry.message == WM_DESTROY || entry.message == WM_NCDESTROY) {
      order.push_back({entry.window, entry.message});
    }
  }
  // The owned popup ends completely before its owner gets WM_DESTROY. Within the tree WM_DESTROY
  // runs from the parent down and WM_NCDESTROY from the deepest child up, so a parent's procedure
  // can still reach its children during its own WM_DESTROY.
  const std::vector<std::pair<HWND, UINT>> expected = {
      {popup, WM_DESTROY},       {popup, WM_NCDESTROY},      {owner, WM_DESTROY},
      {child, WM_DESTROY},       {grandchild, WM_DESTROY},   {grandchild, WM_NCDESTROY},
      {child, WM_NCDESTROY},     {owner, WM_NCDESTROY}};
  EXPECT_EQ(order, expected);
  for (HWND window : {owner, popup, child, grandchild}) EXPECT_FALSE(IsWindow(window));
  MSG msg;
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));  // its post went with it
}

TEST_F(WindowTest, DestroyedAndGarbageHandlesAreRefused) {
  HWND gone = Create("IdxPlain", "Gone", WS_POPUP);
  ASSERT_TRUE(DestroyWindow(gone));
  // Four kinds of bad handle: one that was valid, a tiny value, all bits set, and the address of
  // readable memory that is not a window.
  for (HWND window : {gone, reinterpret_cast<HWND>(0x1), reinterpret_cast<HWND>(~uintptr_t{0}),
                      reinterpret_cast<HWND>(&seen)}) {
    SCOPED_TRACE(reinterpret_cast<uintptr_t>(window));
    EXPECT_FALSE(IsWindow(window));
    // Filled beforehand so that the empty string below proves the failing call wrote a terminator.
    char text[8] = "junk";
    SetLastError(0);
    EXPECT_EQ(GetWindowTextA(window, text, sizeof(text)), 0);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    EXPECT_FALSE(SetWindowTextA(window, "x"));
    EXPECT_FALSE(EnableWindow(window, FALSE));
    EXPECT_FALSE(ShowWindow(window, SW_SHOW));
    EXPECT_FALSE(DestroyWindow(window));
    EXPECT_EQ(SendMessageA(window, WM_GETTEXTLENGTH, 0, 0), 0);
    EXPECT_FALSE(PostMessageA(window, WM_USER, 0, 0));
    EXPECT_EQ(GetWindowLongPtrA(window, GWLP_USERDATA), 0);
    EXPECT_EQ(SetWindowLongPtrA(window, GWLP_USERDATA, 1), 0);
    RECT rect;
    EXPECT_FALSE(GetWindowRect(window, &rect));
    EXPECT_FALSE(SetWindowPos(window, HWND_TOP, 0, 0, 1, 1, 0));
    EXPECT_FALSE(SetForegroundWindow(window));
    EXPECT_EQ(GetParent(window), nullptr);
    EXPECT_EQ(GetDlgItem(window, IDCANCEL), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    MSG msg = {window, WM_KEYDOWN, VK_ESCAPE, 0, 0, {0, 0}};
    EXPECT_FALSE(IsDialogMessageA(window, &msg));
    EXPECT_EQ(DispatchMessageA(&msg), 0);
  }
}

TEST_F(WindowTest, OnlyTheCreatingThreadDestroysAWindow) {
  HWND window = Create("IdxPlain", "Mine", WS_POPUP);
  // Both start with values the checks reject, so a thread that did nothing would fail the test.
  // The error is read inside the thread because each thread has its own last error.
  BOOL destroyed = TRUE;
  DWORD error = 0;
  std::thread other([&] {
    destroyed = DestroyWindow(window);
    error = GetLastError();
  });
  other.join();
  EXPECT_FALSE(destroyed);
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_TRUE(IsWindow(window));
}

TEST_F(WindowTest, WindowsOfAThreadEndWithIt) {
  HWND window = nullptr;
  // Bypasses Create so that created_ holds only windows of the test's thread. The null check after
  // the join keeps a failed creation from passing as a window that ended with its thread.
  std::thread other([&] { window = CreateWindowExA(0, "IdxPlain", "", 0, 0, 0, 1, 1, nullptr,
                                                   nullptr, nullptr, nullptr); });
  other.join();
  ASSERT_NE(window, nullptr);
  EXPECT_FALSE(IsWindow(window));
}

TEST_F(WindowTest, WindowDataRoundTripsAndRefusesBadSlots) {
  HWND window = Create("IdxRecording", "Data", WS_POPUP);
  int object = 0;
  const LONG_PTR pointer = reinterpret_cast<LONG_PTR>(&object);
  // The answer is the slot's former value, and 0 is what a new window holds there.
  EXPECT_EQ(SetWindowLongPtrA(window, GWLP_USERDATA, pointer), 0);
  EXPECT_EQ(GetWindowLongPtrA(window, GWLP_USERDATA), pointer);
  // The class asked for two pointer-sized extra slots.
  EXPECT_EQ(SetWindowLongPtrA(window, sizeof(LONG_PTR), pointer), 0);
  EXPECT_EQ(GetWindowLongPtrA(window, sizeof(LONG_PTR)), pointer);
  EXPECT_EQ(SetWindowLongA(window, 0, -5), 0);
  EXPECT_EQ(GetWindowLongA(window, 0), -5);

  // With 8-byte pointers these are 16, 15, -1000 and -2. Offset 16 starts past the extra bytes, 15
  // starts inside but would run to 23, and the negative ones name no slot. Since 0 is also a valid
  // slot value, only the last error shows the refusal.
  const int bad_slots[] = {static_cast<int>(2 * sizeof(LONG_PTR)),
                           static_cast<int>(2 * sizeof(LONG_PTR) - 1), -1000, -2};
  for (int slot : bad_slots) {
    SetLastError(0);
    EXPECT_EQ(GetWindowLongPtrA(window, slot), 0) << slot;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_INDEX)) << slot;
  }
  if (sizeof(LONG_PTR) > sizeof(LONG)) {
    // A pointer slot does not fit the 32-bit form.
    EXPECT_EQ(GetWindowLongA(window, GWLP_USERDATA), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_INDEX));
  }

  // The style word is the state: setting it shows the window, silently.
  seen.clear();
  const LONG style = GetWindowLongA(window, GWL_STYLE);
  // Returns the old style word. Unlike ShowWindow, which sends WM_SHOWWINDOW, this route leaves
  // the record empty.
  EXPECT_EQ(SetWindowLongA(window, GWL_STYLE, style | WS_VISIBLE), style);
  EXPECT_TRUE(IsWindowVisible(window));
  EXPECT_TRUE(MessagesOf(window).empty());
}

// Answers a length that the window's real text, "abc", could not give, so 42 proves that this
// procedure is the one being called.
LRESULT CALLBACK Subclass(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_GETTEXTLENGTH) return 42;
  return DefWindowProcA(window, message, wparam, lparam);
}

TEST_F(WindowTest, ProcedureCanBeReplacedButNotWithGarbage) {
  HWND window = Create("IdxPlain", "abc", WS_POPUP);
  const LONG_PTR original = GetWindowLongPtrA(window, GWLP_WNDPROC);
  EXPECT_EQ(original, reinterpret_cast<LONG_PTR>(&DefWindowProcA));
  EXPECT_EQ(SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Subclass)),
            original);
  EXPECT_EQ(GetWindowTextLengthA(window), 42);
  int data = 0;
  EXPECT_EQ(SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&data)), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(SetWindowLongPtrA(window, GWLP_WNDPROC, 0), 0);
  // Still 42: the refused data address and the refused null both left Subclass in place.
  EXPECT_EQ(GetWindowTextLengthA(window), 42);
}

TEST_F(WindowTest, RelationsAndZOrder) {
  HWND a = Create("IdxPlain", "A", WS_OVERLAPPED);
  HWND b = Create("IdxPlain", "B", WS_OVERLAPPED);
  HWND owned = Create("IdxPlain", "Owned by A", WS_POPUP, a);
  HWND first = Create("IdxPlain", "", WS_CHILD, a, 1);
  HWND second = Create("IdxPlain", "", WS_CHILD, a, 2);
  // Created with a child as its parent argument. A popup needs a top-level owner, so ownership
  // climbs from the child to the window at the top of its tree.
  HWND owned_by_child = Create("IdxPlain", "", WS_POPUP, second);
  ASSERT_NE(owned_by_child, nullptr);

  EXPECT_EQ(GetParent(first), a);
  EXPECT_EQ(GetParent(owned), a);  // a popup's owner
  EXPECT_EQ(GetParent(a), nullptr);
  EXPECT_EQ(GetWindow(owned_by_child, GW_OWNER), a);  // the top-level window owns
  EXPECT_TRUE(IsChild(a, first));
  EXPECT_FALSE(IsChild(b, first));
  // Children in creation order.
  EXPECT_EQ(GetWindow(a, GW_CHILD), first);
  EXPECT_EQ(GetWindow(first, GW_HWNDNEXT), second);
  EXPECT_EQ(GetWindow(second, GW_HWNDNEXT), nullptr);
  EXPECT_TRUE(BringWindowToTop(second));
  EXPECT_EQ(GetTopWindow(a), second);

  // Bringing A up lifts what it owns above it; B stays below.
  EXPECT_TRUE(SetForegroundWindow(b));
  EXPECT_EQ(GetTopWindow(nullptr), b);
  EXPECT_TRUE(SetForegroundWindow(first));  // a child activates its top-level window
  EXPECT_EQ(GetForegroundWindow(), a);
  HWND top = GetTopWindow(nullptr);
  // Either owned popup may be the topmost; the test fixes only that both lie above their owner.
  ASSERT_TRUE(top == owned || top == owned_by_child);
  std::vector<HWND> order;
  for (HWND window = top; window; window = GetWindow(window, GW_HWNDNEXT)) {
    order.push_back(window);
    // Stops at B, so the count covers two popups, A and B, and does not depend on what lies below
    // them.
    if (window == b) break;
  }
  ASSERT_EQ(order.size(), 4u);
  EXPECT_EQ(order[2], a);
  EXPECT_EQ(order[3], b);

  EXPECT_TRUE(SetWindowPos(a, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE));
  EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), nullptr);
  EXPECT_FALSE(SetWindowPos(a, first, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));  // not a sibling
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(WindowTest, PositionsOfChildrenAreRelativeToTheParentsClientArea) {
  HWND frame = Create("IdxPlain", "Frame", WS_POPUP | WS_CAPTION, nullptr, 0, {100, 50, 500, 450});
  HWND child = Create("IdxPlain", "", WS_CHILD, frame, 3, {10, 20, 60, 40});
  RECT rect;
  ASSERT_TRUE(GetWindowRect(child, &rect));
  // The child was created at (10, 20) in the parent's client area, while GetWindowRect answers in
  // screen coordinates. The sum is the frame's corner, then its border, then the child's offset;
  // the top also adds the caption.
  const LONG left = 100 + GetSystemMetrics(SM_CXDLGFRAME) + 10;
  const LONG top = 50 + GetSystemMetrics(SM_CYDLGFRAME) + GetSystemMetrics(SM_CYCAPTION) + 20;
  EXPECT_EQ(rect.left, left);
  EXPECT_EQ(rect.top, top);
  EXPECT_EQ(rect.right, left + 50);
  EXPECT_EQ(rect.bottom, top + 20);

  ASSERT_TRUE(MoveWindow(frame, 0, 0, 200, 100, TRUE));
  ASSERT_TRUE(GetWindowRect(child, &rect));
  EXPECT_EQ(rect.left, GetSystemMetrics(SM_CXDLGFRAME) + 10);  // moves with its parent
  // SWP_NOMOVE makes the call ignore the zero position, and SWP_NOZORDER the null sibling, so only
  // the size changes.
  ASSERT_TRUE(SetWindowPos(child, nullptr, 0, 0, -5, 7, SWP_NOMOVE | SWP_NOZORDER));
  ASSERT_TRUE(GetClientRect(child, &rect));
  EXPECT_EQ(rect.right, 0);  // a negative width counts as 0
  EXPECT_EQ(rect.bottom, 7);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1920);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 1080);
}

// Positions and sizes are any int a caller passes; sums beyond the range of a
// LONG stop at its ends instead of wrapping round.
TEST_F(WindowTest, CoordinatesAtTheEndsOfTheRangeStopThere) {
  constexpr LONG kMax = 0x7FFFFFFF;
  // Written as a subtraction because the positive number 0x80000000 does not fit a 32-bit LONG.
  constexpr LONG kMin = -kMax - 1;
  // An empty rectangle, so the width and height that Create works out are 0 and the window starts
  // just inside the range. The size that goes beyond it is set in a separate call.
  HWND frame = Create("IdxPlain", "Frame", WS_POPUP | WS_CAPTION, nullptr, 0,
                      {kMax - 10, kMax - 10, kMax - 10, kMax - 10});
  ASSERT_NE(frame, nullptr);
  ASSERT_TRUE(SetWindowPos(frame, nullptr, 0, 0, 100, 100, SWP_NOMOVE | SWP_NOZORDER));
  RECT rect;
  ASSERT_TRUE(GetWindowRect(frame, &rect));
  EXPECT_EQ(rect.left, kMax - 10);
  // The plain sum would be kMax - 10 + 100, which is kMax + 90, so the edge stops at kMax and the
  // visible width is 10 instead of 100.
  EXPECT_EQ(rect.right, kMax);
  EXPECT_EQ(rect.bottom, kMax);

  // A child of it: its client origin and its own rectangle stop at the end.
  HWND child = Create("IdxPlain", "", WS_CHILD, frame, 3, {50, 50, 60, 60});
  ASSERT_NE(child, nullptr);
  ASSERT_TRUE(GetWindowRect(child, &rect));
  // The frame's left edge is 10 short of the end and the child's offset is 50, so its left edge is
  // already past the range and all its edges meet at kMax.
  EXPECT_EQ(rect.left, kMax);
  EXPECT_EQ(rect.top, kMax);
  EXPECT_EQ(rect.right, kMax);

  ASSERT_TRUE(MoveWindow(frame, kMin, kMin, kMax, kMax, TRUE));
  ASSERT_TRUE(GetWindowRect(frame, &rect));
  EXPECT_EQ(rect.left, kMin);
  // No clamping here: kMin + kMax is exactly -1, so the full width of kMax fits.
  EXPECT_EQ(rect.right, -1);
  ASSERT_TRUE(SetWindowPos(frame, nullptr, kMax, kMax, 0, 0, SWP_NOSIZE | SWP_NOZORDER));
  ASSERT_TRUE(GetWindowRect(frame, &rect));
  EXPECT_EQ(rect.left, kMax);
  EXPECT_EQ(rect.right, kMax);  // the width kept as far as it fits
  EXPECT_EQ(rect.bottom, kMax);
}

TEST_F(WindowTest, FindWindowTakesAClassAtom) {
  // Registers a class of its own because the test needs the atom, and the suite's setup does not
  // keep the ones it gets.
  WNDCLASSA window_class = {};
  window_class.lpfnWndProc = RecordingProc;
  window_class.lpszClassName = "IdxAtomSearch";
  const ATOM atom = RegisterClassA(&window_class);
  ASSERT_NE(atom, 0);
  HWND window = Create("IdxAtomSearch", "Found by atom", WS_POPUP);
  ASSERT_NE(window, nullptr);
  // A null title matches any title, so the class alone decides.
  EXPECT_EQ(FindWindowA(MAKEINTATOM(atom), nullptr), window);
  EXPECT_EQ(FindWindowA(MAKEINTATOM(atom), "found BY atom"), window);
  SetLastError(0);
  // The class exists but no window of it has this title, which gives another error than an atom
  // without a class does below.
  EXPECT_EQ(FindWindowA(MAKEINTATOM(atom), "Other"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  // An atom that names no class is refused, not read as text.
  EXPECT_EQ(FindWindowA(MAKEINTATOM(0x0123), nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CANNOT_FIND_WND_CLASS));
}

}  // namespace
