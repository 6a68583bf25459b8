// Per-thread message queues: posting (also from other threads), retrieval
// with filters, the quit request, key translation and dispatch.

#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "win32/errors.h"
#include "win32/window.h"

namespace {

// Filled by CountingProc and emptied in SetUp, so each test sees only the calls made since its own
// setup began.
std::vector<MSG> dispatched;

LRESULT CALLBACK CountingProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // Other messages, such as those sent while a window is created, go to the default procedure and
  // do not disturb the counts.
  if (message >= WM_USER || message == WM_CHAR) {
    dispatched.push_back({window, message, wparam, lparam, 0, {0, 0}});
    // An arbitrary result that lets a test tell that the value it got back came from this
    // procedure.
    return 77;
  }
  return DefWindowProcA(window, message, wparam, lparam);
}

// Gives each test a parent with one child and an unrelated top-level window, all owned by the
// test's thread. That is enough to tell a filter on a window and its descendants from one that
// admits everything.
class MessageTest : public ::testing::Test {
 protected:
  // Runs once for the whole suite, since the class is shared by the windows of every test.
  static void SetUpTestSuite() {
    WNDCLASSA window_class = {};
    window_class.lpfnWndProc = CountingProc;
    window_class.lpszClassName = "IdxCounting";
    ASSERT_NE(RegisterClassA(&window_class), 0);
  }

  void SetUp() override {
    // The queue belongs to the thread and outlives a single test, so leftovers are removed before
    // anything is posted.
    Drain();
    dispatched.clear();
    window_ = CreateWindowExA(0, "IdxCounting", "Queue", WS_OVERLAPPED, 0, 0, 100, 100, nullptr,
                              nullptr, nullptr, nullptr);
    // For a child window the menu argument carries its identifier, here 4.
    child_ = CreateWindowExA(0, "IdxCounting", "", WS_CHILD, 0, 0, 10, 10, window_,
                             reinterpret_cast<HMENU>(4), nullptr, nullptr);
    other_ = CreateWindowExA(0, "IdxCounting", "Other", WS_OVERLAPPED, 0, 0, 100, 100, nullptr,
                             nullptr, nullptr, nullptr);
    ASSERT_NE(other_, nullptr);
  }

  void TearDown() override {
    // Destroying the parent destroys child_ too, so the child needs no call of its own.
    DestroyWindow(window_);
    DestroyWindow(other_);
    Drain();
  }

  // Takes messages without dispatching them. With no filter it also consumes a pending quit
  // request, which comes last, and it ends when the queue has neither.
  static void Drain() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
  }

  HWND window_ = nullptr;
  HWND child_ = nullptr;
  HWND other_ = nullptr;
};

TEST_F(MessageTest, PeekTakesPostedMessagesInOrderAndNoRemoveLeavesThem) {
  ASSERT_TRUE(PostMessageA(window_, WM_USER + 1, 10, 20));
  ASSERT_TRUE(PostMessageA(child_, WM_USER + 2, 0, 0));
  ASSERT_TRUE(PostMessageA(nullptr, WM_USER + 3, 0, 0));  // a thread message

  MSG msg;
  // Looks without removing, so the next call must return the same message again.
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 1));
  // The extra flag checks that removal is decided by the PM_REMOVE bit and not by equality with
  // the whole argument.
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE | PM_NOYIELD));
  EXPECT_EQ(msg.hwnd, window_);
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 1));
  EXPECT_EQ(msg.wParam, 10u);
  EXPECT_EQ(msg.lParam, 20);
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.hwnd, child_);
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.hwnd, nullptr);
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 3));
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_FALSE(PeekMessageA(nullptr, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(MessageTest, FiltersSelectByWindowAndRange) {
  // The filter value for messages posted without a window.
  const HWND thread_only = reinterpret_cast<HWND>(static_cast<INT_PTR>(-1));
  struct Case {
    const char* name;
    HWND filter;
    UINT first, last;
    std::vector<UINT> taken;  // in order; the rest stays
  };
  // Each case starts with the same four messages: WM_USER for window_, +1 for child_, +2 for
  // other_ and +3 for the thread. Filtering by window_ thus takes the first two, and the range
  // from +1 to +2 takes the middle two whatever their windows.
  const std::vector<Case> cases = {
      {"everything", nullptr, 0, 0, {WM_USER, WM_USER + 1, WM_USER + 2, WM_USER + 3}},
      {"window and its children", window_, 0, 0, {WM_USER, WM_USER + 1}},
      {"thread messages only", thread_only, 0, 0, {WM_USER + 3}},
      {"range", nullptr, WM_USER + 1, WM_USER + 2, {WM_USER + 1, WM_USER + 2}},
      {"empty range", nullptr, WM_USER + 2, WM_USER + 1, {}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    PostMessageA(window_, WM_USER, 0, 0);
    PostMessageA(child_, WM_USER + 1, 0, 0);
    PostMessageA(other_, WM_USER + 2, 0, 0);
    PostMessageA(nullptr, WM_USER + 3, 0, 0);
    std::vector<UINT> taken;
    MSG msg;
    while (PeekMessageA(&msg, test.filter, test.first, test.last, PM_REMOVE)) {
      taken.push_back(msg.message);
    }
    EXPECT_EQ(taken, test.taken);
    // Removes what the filter left behind; otherwise the next case would find more than its own
    // four messages.
    Drain();
  }
  MSG msg;
  // A filter that is no window also gives FALSE, so only the last error tells it from an empty
  // queue.
  EXPECT_FALSE(PeekMessageA(&msg, reinterpret_cast<HWND>(0x99), 0, 0, PM_REMOVE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

TEST_F(MessageTest, QuitComesAfterPostedMessagesWhateverTheFilter) {
  PostMessageA(window_, WM_USER, 0, 0);
  PostQuitMessage(3);
  MSG msg;
  // The filter admits neither message's window nor WM_QUIT's value; the
  // quit request comes all the same, and stays until removed.
  ASSERT_TRUE(PeekMessageA(&msg, other_, WM_USER, WM_USER, PM_NOREMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(msg.wParam, 3u);
  EXPECT_EQ(msg.hwnd, nullptr);
  // The message for window_ was passed over by the filter on other_, not lost, and without a
  // filter it comes before the quit request.
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER));
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));  // once only

  // The first request was removed above, so this one starts afresh with its own code.
  PostQuitMessage(9);
  EXPECT_EQ(GetMessageA(&msg, nullptr, 0, 0), 0);
  EXPECT_EQ(msg.wParam, 9u);
  EXPECT_EQ(GetMessageA(nullptr, nullptr, 0, 0), -1);
}

TEST_F(MessageTest, PostsFromAnotherThreadReachTheWindowsThread) {
  const DWORD main_thread = GetCurrentThreadId();
  // Starts as true so that the final check fails unless the thread really looked and found its
  // queue empty.
  bool other_saw_own = true;
  DWORD other_thread = 0;
  std::thread poster([&] {
    other_thread = GetCurrentThreadId();
    // Two routes to the same queue: through the window's owner and through the thread's id. One
    // thread makes both posts, so they must arrive in this order.
    PostMessageA(window_, WM_USER + 5, 1, 0);
    PostThreadMessageA(main_thread, WM_USER + 6, 2, 0);
    MSG msg;
    other_saw_own = PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE) != FALSE;
  });
  // GetMessageA waits for the first post if the thread has not made it yet.
  MSG msg;
  ASSERT_EQ(GetMessageA(&msg, nullptr, 0, 0), 1);
  EXPECT_EQ(msg.hwnd, window_);
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 5));
  ASSERT_EQ(GetMessageA(&msg, nullptr, 0, 0), 1);
  EXPECT_EQ(msg.hwnd, nullptr);
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 6));
  // The lambda writes other_saw_own and other_thread by reference; they may be read only after the
  // join.
  poster.join();
  EXPECT_FALSE(other_saw_own);
  EXPECT_NE(other_thread, main_thread);
  EXPECT_NE(other_thread, 0u);
  // That thread has ended: its queue went with it.
  EXPECT_FALSE(PostThreadMessageA(other_thread, WM_USER, 0, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_THREAD_ID));
}

TEST_F(MessageTest, AFullQueueRefusesPosts) {
  // The count is exact only because the queue starts empty. The bound in the loop ends the test if
  // posts are never refused.
  int accepted = 0;
  while (PostMessageA(window_, WM_USER, 0, 0) && accepted <= 20000) ++accepted;
  EXPECT_EQ(accepted, 10000);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_QUOTA));
}

TEST_F(MessageTest, TranslateMessagePutsTheCharacterNext) {
  // This message stays queued through all the cases as a marker: a character must appear in front
  // of it, and where none is queued the marker itself is first.
  PostMessageA(window_, WM_USER, 0, 0);
  struct Case {
    UINT message;
    WPARAM key;
    BOOL translated;
    WPARAM character;  // 0: none queued
  };
  const Case cases[] = {
      {WM_KEYDOWN, 'A', TRUE, 'a'},           {WM_KEYDOWN, '7', TRUE, '7'},
      {WM_KEYDOWN, VK_ESCAPE, TRUE, 0x1B},    {WM_KEYDOWN, VK_RETURN, TRUE, '\r'},
      {WM_KEYDOWN, 0x70 /* F1 */, TRUE, 0},   {WM_KEYUP, 'A', TRUE, 0},
      {WM_USER, 'A', FALSE, 0},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.key);
    // The lParam value only has to come back unchanged in the WM_CHAR message.
    MSG key = {child_, test.message, test.key, 0x1E0001, 0, {0, 0}};
    EXPECT_EQ(TranslateMessage(&key), test.translated);
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
    if (test.character) {
      EXPECT_EQ(msg.message, static_cast<UINT>(WM_CHAR));
      EXPECT_EQ(msg.hwnd, child_);
      EXPECT_EQ(msg.wParam, test.character);
      EXPECT_EQ(msg.lParam, 0x1E0001);
      // Takes the character away so that the marker is first again for the next case.
      PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE);
    } else {
      EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER));
    }
  }
  EXPECT_FALSE(TranslateMessage(nullptr));
}

TEST_F(MessageTest, DispatchCallsTheTargetsProcedure) {
  PostMessageA(child_, WM_USER + 9, 4, 5);
  PostMessageA(nullptr, WM_USER + 10, 0, 0);
  MSG msg;
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  // The result can be 77 only if the call reached CountingProc and its value was handed back.
  EXPECT_EQ(DispatchMessageA(&msg), 77);
  ASSERT_EQ(dispatched.size(), 1u);
  EXPECT_EQ(dispatched[0].hwnd, child_);
  EXPECT_EQ(dispatched[0].message, static_cast<UINT>(WM_USER + 9));
  EXPECT_EQ(dispatched[0].wParam, 4u);
  EXPECT_EQ(dispatched[0].lParam, 5);
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(DispatchMessageA(&msg), 0);  // a thread message has no procedure
  // Still one entry: dispatching the thread message called no procedure.
  EXPECT_EQ(dispatched.size(), 1u);
  EXPECT_EQ(SendMessageA(window_, WM_USER + 11, 0, 0), 77);  // at once, no queue
  // Both posted messages were taken above, so an entry here could only come from the send.
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
}

}  // namespace
