// The dialog manager: dialogs built from registered templates, what a host
// reads back of them, the ways a Cancel command reaches the dialog
// procedure, default buttons and the failures of creation.

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "win32/errors.h"
#include "win32/resources.h"
#include "win32/window.h"

namespace {

// Runs the dialog manager against templates registered once per suite under an invented module
// handle. Each test makes its dialogs with RecordingDialogProc, which logs what it receives into
// the global dialog_log, then acts on the windows and compares the log, the window state and the
// last error with what it expects. SetUp resets the log, so a test sets switches such as
// destroy_on_init in its own body, ahead of the call they influence. Sent messages take effect at
// once, while posted ones wait until Pump or the test itself takes them off the queue.
constexpr DWORD kVisibleChild = WS_CHILD | WS_VISIBLE;

// A progress dialog in small: a group, a label, two value fields and a
// default Cancel button, hidden when created.
const W32_DIALOG_ITEM kProgressItems[] = {
    {"BUTTON", "Index Information", -1, kVisibleChild | BS_GROUPBOX, 6, 6, 260, 44},
    {"STATIC", "Index Name:", -1, kVisibleChild | SS_RIGHT, 12, 16, 48, 8},
    {"STATIC", "", 151, kVisibleChild | SS_LEFT, 63, 16, 197, 8},
    {"STATIC", "", 152, kVisibleChild | SS_LEFT, 63, 26, 197, 8},
    {"BUTTON", "Cancel", IDCANCEL, kVisibleChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 112, 168, 48, 14},
};
// Visible and centred; Cancel disabled, Apply the default button.
const W32_DIALOG_ITEM kChoiceItems[] = {
    {"BUTTON", "OK", IDOK, kVisibleChild | WS_TABSTOP | BS_PUSHBUTTON, 4, 30, 30, 14},
    {"BUTTON", "Cancel", IDCANCEL, kVisibleChild | WS_TABSTOP | WS_DISABLED | BS_PUSHBUTTON, 36,
     30, 30, 14},
    {"BUTTON", "Apply", 3, kVisibleChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 68, 30, 30, 14},
};
// The good item stands before the bad one, so a failure at the second can come when a control
// already exists.
const W32_DIALOG_ITEM kBrokenItems[] = {
    {"STATIC", "fine", 1, kVisibleChild, 0, 0, 10, 10},
    {"NOSUCHCLASS", "", 2, kVisibleChild, 0, 10, 10, 10},
};

constexpr UINT kProgress = 100, kChoice = 200, kBroken = 300, kUnsound = 400;
// The number after each item array is its length, written by hand, and must change with the array.
// kUnsound breaks this on purpose: it announces four items but has a null array.
const W32_DIALOG_RESOURCE kDialogs[] = {
    {kProgress, 0x0409, DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION, 0, 0, 272, 188,
     "Indexing Files", "Helv", 8, kProgressItems, 5},
    {kChoice, 0x0409, WS_POPUP | WS_CAPTION | WS_VISIBLE | DS_CENTER, 0, 0, 100, 50, "Choose",
     nullptr, 0, kChoiceItems, 3},
    {kBroken, 0x0409, WS_POPUP, 0, 0, 50, 50, "Broken", nullptr, 0, kBrokenItems, 2},
    {kUnsound, 0x0409, WS_POPUP, 0, 0, 50, 50, "Unsound", nullptr, 0, nullptr, 4},
};
// The 4 counts the entries of kDialogs; a template added there stays out of reach until this grows
// too.
const W32_MODULE_RESOURCES kResources = {nullptr, 0, kDialogs, 4};
// Only a key that ties registration to creation. No module lies at this address, so it must not be
// dereferenced.
const HINSTANCE kInstance = reinterpret_cast<HINSTANCE>(0x6006000);

// The id travels inside the pointer value, so the result must never be read as a string.
LPCSTR Template(UINT id) { return MAKEINTRESOURCEA(id); }

// The two vectors are output of the dialog procedure, and each entry of commands is in messages
// too. The other two fields are input that a test sets to steer the procedure.
struct DialogLog {
  std::vector<MSG> messages;
  std::vector<MSG> commands;
  bool destroy_on_init = false;
  LONG_PTR answer_for_user_message = 0;
};
// Global because a dialog procedure has no context argument, and the creation parameter is already
// used for the cancel flag.
DialogLog dialog_log;

// Keeps its creation parameter as user data and, on Cancel, writes 1
// through it, as a progress dialog does.
INT_PTR CALLBACK RecordingDialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  // Logged before the switch, so a message that arrives while another is being handled, such as
  // those caused by DestroyWindow below, comes after it in the log.
  dialog_log.messages.push_back({dialog, message, wparam, lparam, 0, {0, 0}});
  switch (message) {
    case WM_INITDIALOG:
      SetWindowLongPtrA(dialog, DWLP_USER, lparam);
      if (dialog_log.destroy_on_init) DestroyWindow(dialog);
      // TRUE lets the dialog manager set the focus to the control named in wparam.
      return TRUE;
    case WM_COMMAND:
      dialog_log.commands.push_back({dialog, message, wparam, lparam, 0, {0, 0}});
      if (LOWORD(wparam) == IDCANCEL) {
        // Null when the test passed no creation parameter; the command is then only logged.
        if (int* cancel = reinterpret_cast<int*>(GetWindowLongPtrA(dialog, DWLP_USER))) *cancel = 1;
      }
      // The command ends here without destroying the dialog, so the window outlives a Cancel and
      // the tests can still inspect it.
      return FALSE;
    case WM_USER + 7:
      // The return value of a dialog procedure only says whether it handled the message. The
      // answer for the sender goes through DWLP_MSGRESULT, and the TRUE below makes it count.
      SetWindowLongPtrA(dialog, DWLP_MSGRESULT, dialog_log.answer_for_user_message);
      return TRUE;
    default:
      return FALSE;
  }
}

// The pump of a host that runs a modeless dialog.
void Pump(HWND dialog) {
  MSG msg;
  // The null window takes messages for every window of the thread, and the loop ends once the
  // queue is empty instead of waiting.
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE | PM_NOYIELD)) {
    // The dialog gets the first look, because this call turns Esc and Enter into commands. It has
    // already processed what it accepts, so dispatching that again would deliver it twice.
    if (!IsDialogMessageA(dialog, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
}

std::string TextOf(HWND window) {
  char text[256];
  GetWindowTextA(window, text, sizeof(text));
  return text;
}

class DialogTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(W32_RegisterModuleResources(kInstance, &kResources)); }

  void SetUp() override {
    // The log outlives each test, so leftovers of the previous one, a set destroy_on_init
    // included, must go before a dialog is made.
    dialog_log = DialogLog();
    // Of a predefined class: the owner needs no procedure of its own.
    owner_ = CreateWindowExA(0, "STATIC", "Host", WS_OVERLAPPED | WS_CAPTION, 100, 50, 800, 600,
                             nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(owner_, nullptr);
  }

  void TearDown() override {
    // The test may have destroyed the dialog already, or its creation may have failed and left
    // null here.
    if (IsWindow(dialog_)) DestroyWindow(dialog_);
    DestroyWindow(owner_);
    MSG msg;
    // Empties the thread's queue so that nothing posted in this test reaches the next one.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
  }

  // Remembers only the latest dialog for TearDown. A test that creates several must destroy the
  // earlier ones itself.
  HWND Create(UINT id, LPARAM init = 0) {
    dialog_ = CreateDialogParamA(kInstance, Template(id), owner_, RecordingDialogProc, init);
    return dialog_;
  }

  HWND owner_ = nullptr;
  HWND dialog_ = nullptr;
  // Its address is the creation parameter in the cancel tests. As a member it is still there when
  // TearDown destroys the dialog, which a local of the test would not be.
  int cancel_requested_ = 0;
};

TEST_F(DialogTest, IsCreatedHiddenWithItsInitParameterAndOwner) {
  HWND dialog = Create(kProgress, reinterpret_cast<LPARAM>(&cancel_requested_));
  ASSERT_NE(dialog, nullptr);
  EXPECT_FALSE(IsWindowVisible(dialog));
  EXPECT_EQ(TextOf(dialog), "Indexing Files");
  EXPECT_EQ(FindWindowA("#32770", "Indexing Files"), dialog);
  EXPECT_EQ(GetWindow(dialog, GW_OWNER), owner_);
  EXPECT_TRUE(IsWindowEnabled(owner_));  // a modeless dialog leaves its owner alone

  ASSERT_FALSE(dialog_log.messages.empty());
  // WM_INITDIALOG must be the very first entry: messages sent earlier during creation are not to
  // reach the dialog procedure.
  const MSG& init = dialog_log.messages.front();
  EXPECT_EQ(init.message, static_cast<UINT>(WM_INITDIALOG));
  EXPECT_EQ(init.lParam, reinterpret_cast<LPARAM>(&cancel_requested_));
  // The focus goes to the first tab stop, Cancel.
  EXPECT_EQ(reinterpret_cast<HWND>(init.wParam), GetDlgItem(dialog, IDCANCEL));
  EXPECT_EQ(GetWindowLongPtrA(dialog, DWLP_USER), reinterpret_cast<LONG_PTR>(&cancel_requested_));

  // ShowWindow returns the earlier visibility, so FALSE confirms that the dialog was hidden until
  // now.
  EXPECT_FALSE(ShowWindow(dialog, SW_SHOW));
  EXPECT_TRUE(IsWindowVisible(dialog));
  // A child counts as visible only when its parents are too, so this could not hold before the
  // dialog was shown.
  EXPECT_TRUE(IsWindowVisible(GetDlgItem(dialog, 151)));
}

TEST_F(DialogTest, ControlsCarryTheirIdsTextsAndStyles) {
  HWND dialog = Create(kProgress);
  ASSERT_NE(dialog, nullptr);
  struct Expected {
    const char* class_name;
    const char* text;
    int id;
    DWORD style;
  };
  std::vector<Expected> expected;
  // The template itself is the expectation, so the child order must follow the item order and a
  // change to kProgressItems needs no change here.
  for (const W32_DIALOG_ITEM& item : kProgressItems) {
    expected.push_back({item.class_name, item.text, item.id, item.style});
  }
  size_t index = 0;
  for (HWND control = GetWindow(dialog, GW_CHILD); control;
       control = GetWindow(control, GW_HWNDNEXT), ++index) {
    // Stops at a surplus control before it indexes past the end; the check after the loop catches
    // missing ones.
    ASSERT_LT(index, expected.size());
    SCOPED_TRACE(expected[index].text);
    char class_name[32];
    GetClassNameA(control, class_name, sizeof(class_name));
    EXPECT_STREQ(class_name, expected[index].class_name);
    EXPECT_EQ(TextOf(control), expected[index].text);
    EXPECT_EQ(GetDlgCtrlID(control), expected[index].id);
    // The whole style word is compared, so a bit added or lost during creation fails.
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(control, GWL_STYLE)), expected[index].style);
    EXPECT_EQ(GetParent(control), dialog);
  }
  EXPECT_EQ(index, expected.size());

  EXPECT_TRUE(SetDlgItemTextA(dialog, 151, "Documents"));
  EXPECT_EQ(TextOf(GetDlgItem(dialog, 151)), "Documents");
  char text[4];
  // Four bytes hold three characters and the terminator, so "Documents" is cut to "Doc" and the
  // count leaves out the terminator.
  EXPECT_EQ(GetDlgItemTextA(dialog, 151, text, sizeof(text)), 3u);
  EXPECT_STREQ(text, "Doc");
  EXPECT_EQ(GetDlgItem(dialog, 999), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CONTROL_ID_NOT_FOUND));
}

TEST_F(DialogTest, DialogUnitsBecomePixelsOfTheFixedBase) {
  HWND dialog = Create(kProgress);
  ASSERT_NE(dialog, nullptr);
  // x * 6 / 4 and y * 13 / 8, rounded: the template's 272 x 188 units are
  // its client area.
  RECT client;
  ASSERT_TRUE(GetClientRect(dialog, &client));
  EXPECT_EQ(client.right, 408);
  // 188 * 13 / 8 is 305.5 and rounds up to 306.
  EXPECT_EQ(client.bottom, 306);
  RECT mapped = {63, 16, 260, 24};
  ASSERT_TRUE(MapDialogRect(dialog, &mapped));
  // 63 * 6 / 4 is 94.5 and rounds up to 95; the other three edges come out whole.
  EXPECT_EQ(mapped.left, 95);
  EXPECT_EQ(mapped.top, 26);
  EXPECT_EQ(mapped.right, 390);
  EXPECT_EQ(mapped.bottom, 39);
  EXPECT_FALSE(MapDialogRect(owner_, &mapped));  // not a dialog
  // Units whose pixels lie past the range of a LONG stop at its ends.
  RECT huge = {0x7FFFFFFF, -0x7FFFFFFF - 1, 0x60000000, -0x60000000};
  ASSERT_TRUE(MapDialogRect(dialog, &huge));
  EXPECT_EQ(huge.left, 0x7FFFFFFF);
  EXPECT_EQ(huge.top, -0x7FFFFFFF - 1);
  EXPECT_EQ(huge.right, 0x7FFFFFFF);
  EXPECT_EQ(huge.bottom, -0x7FFFFFFF - 1);

  // Placed at the owner's client origin (template x, y = 0), the controls
  // inside the dialog's own client area.
  RECT owner_rect, dialog_rect, cancel_rect;
  ASSERT_TRUE(GetWindowRect(owner_, &owner_rect));
  ASSERT_TRUE(GetWindowRect(dialog, &dialog_rect));
  ASSERT_TRUE(GetWindowRect(GetDlgItem(dialog, IDCANCEL), &cancel_rect));
  const int frame = GetSystemMetrics(SM_CXDLGFRAME);
  const int caption = GetSystemMetrics(SM_CYCAPTION);
  // The dialog's corner lies at the owner's client origin, which is the owner's window corner
  // moved in by the frame and down by the frame and caption.
  EXPECT_EQ(dialog_rect.left, owner_rect.left + frame);
  EXPECT_EQ(dialog_rect.top, owner_rect.top + frame + caption);
  // Cancel is at 112, 168 with size 48 x 14 in units: 112 * 6 / 4 = 168, 168 * 13 / 8 = 273, 48 *
  // 6 / 4 = 72, and 14 * 13 / 8 = 22.75 gives 23.
  EXPECT_EQ(cancel_rect.left - dialog_rect.left - frame, 168);
  EXPECT_EQ(cancel_rect.top - dialog_rect.top - frame - caption, 273);
  EXPECT_EQ(cancel_rect.right - cancel_rect.left, 72);
  EXPECT_EQ(cancel_rect.bottom - cancel_rect.top, 23);
}

TEST_F(DialogTest, EveryWayOfCancellingReachesTheDialogProcedureAsIdCancel) {
  struct Way {
    const char* name;
    void (*act)(HWND dialog);
    // Whether the command's lParam holds the handle of the Cancel button.
    bool carries_control;
  };
  const Way ways[] = {
      {"Cancel clicked",
       [](HWND dialog) { SendMessageA(GetDlgItem(dialog, IDCANCEL), BM_CLICK, 0, 0); }, true},
      {"Esc at the dialog", [](HWND dialog) { PostMessageA(dialog, WM_KEYDOWN, VK_ESCAPE, 0); },
       true},
      {"Esc at a control",
       [](HWND dialog) { PostMessageA(GetDlgItem(dialog, 152), WM_KEYDOWN, VK_ESCAPE, 0); }, true},
      {"Enter: Cancel is the default button",
       [](HWND dialog) { PostMessageA(dialog, WM_KEYDOWN, VK_RETURN, 0); }, true},
      {"posted Cancel command",
       [](HWND dialog) {
         // A command posted ready-made passes through as it is, so its lParam stays 0, unlike
         // those that the dialog manager makes itself.
         PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
       },
       false},
      {"close request", [](HWND dialog) { PostMessageA(dialog, WM_CLOSE, 0, 0); }, true},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    cancel_requested_ = 0;
    HWND dialog = Create(kProgress, reinterpret_cast<LPARAM>(&cancel_requested_));
    ASSERT_NE(dialog, nullptr);
    // Drops whatever creation logged, so that the single command expected below comes from this
    // way alone.
    dialog_log.commands.clear();
    way.act(dialog);
    Pump(dialog);
    ASSERT_EQ(dialog_log.commands.size(), 1u);
    const MSG& command = dialog_log.commands[0];
    EXPECT_EQ(LOWORD(command.wParam), IDCANCEL);
    EXPECT_EQ(HIWORD(command.wParam), BN_CLICKED);
    EXPECT_EQ(command.lParam,
              way.carries_control ? reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)) : 0);
    EXPECT_EQ(cancel_requested_, 1);
    EXPECT_TRUE(IsWindow(dialog));  // the procedure keeps it open
    // The next round overwrites dialog_, so TearDown would miss this window.
    DestroyWindow(dialog);
  }
}

TEST_F(DialogTest, IsDialogMessageTakesOnlyMessagesOfTheDialog) {
  HWND dialog = Create(kProgress);
  ASSERT_NE(dialog, nullptr);
  // Esc would become a Cancel command if it were wrongly accepted, which the empty command log
  // below rules out.
  MSG for_owner = {owner_, WM_KEYDOWN, VK_ESCAPE, 0, 0, {0, 0}};
  MSG for_thread = {nullptr, WM_KEYDOWN, VK_ESCAPE, 0, 0, {0, 0}};
  EXPECT_FALSE(IsDialogMessageA(dialog, &for_owner));
  EXPECT_FALSE(IsDialogMessageA(dialog, &for_thread));
  EXPECT_FALSE(IsDialogMessageA(dialog, nullptr));
  EXPECT_TRUE(dialog_log.commands.empty());

  // Any other message of a control is dispatched to it.
  static const char kPosted[] = "posted text";
  // Only the pointer is queued, so the text must still exist when the message is dispatched; hence
  // the static array.
  PostMessageA(GetDlgItem(dialog, 151), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(kPosted));
  MSG msg;
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_TRUE(IsDialogMessageA(dialog, &msg));
  EXPECT_EQ(TextOf(GetDlgItem(dialog, 151)), kPosted);
}

TEST_F(DialogTest, DefaultButtonAndDisabledCancel) {
  HWND dialog = Create(kChoice);
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(IsWindowVisible(dialog));  // its template asks for it
  RECT rect;
  ASSERT_TRUE(GetWindowRect(dialog, &rect));
  // Equal margins on both sides mean left = screen width - right, so the two edges add up to the
  // width.
  EXPECT_EQ(rect.left + rect.right, GetSystemMetrics(SM_CXSCREEN));  // centred
  EXPECT_EQ(SendMessageA(dialog, DM_GETDEFID, 0, 0), MAKELRESULT(3, DC_HASDEFID));

  // A disabled Cancel refuses Esc, clicks and the close request.
  PostMessageA(dialog, WM_KEYDOWN, VK_ESCAPE, 0);
  PostMessageA(dialog, WM_CLOSE, 0, 0);
  SendMessageA(GetDlgItem(dialog, IDCANCEL), BM_CLICK, 0, 0);
  Pump(dialog);
  EXPECT_TRUE(dialog_log.commands.empty());

  PostMessageA(dialog, WM_KEYDOWN, VK_RETURN, 0);
  Pump(dialog);
  ASSERT_EQ(dialog_log.commands.size(), 1u);
  EXPECT_EQ(LOWORD(dialog_log.commands[0].wParam), 3);

  EXPECT_TRUE(SendMessageA(dialog, DM_SETDEFID, IDOK, 0));
  // The mask singles out the button type from bits such as WS_TABSTOP. DM_SETDEFID has to move the
  // default look from Apply to OK as well as change the stored id.
  EXPECT_EQ(GetWindowLongA(GetDlgItem(dialog, IDOK), GWL_STYLE) & BS_TYPEMASK, BS_DEFPUSHBUTTON);
  EXPECT_EQ(GetWindowLongA(GetDlgItem(dialog, 3), GWL_STYLE) & BS_TYPEMASK, BS_PUSHBUTTON);
  EnableWindow(GetDlgItem(dialog, IDCANCEL), TRUE);
  PostMessageA(dialog, WM_KEYDOWN, VK_RETURN, 0);
  PostMessageA(dialog, WM_KEYDOWN, VK_ESCAPE, 0);
  Pump(dialog);
  // The log was not cleared: entry 0 is the earlier Apply, followed by OK for Enter and Cancel for
  // Esc.
  ASSERT_EQ(dialog_log.commands.size(), 3u);
  EXPECT_EQ(LOWORD(dialog_log.commands[1].wParam), IDOK);
  EXPECT_EQ(LOWORD(dialog_log.commands[2].wParam), IDCANCEL);
}

TEST_F(DialogTest, DialogProcedureAnswersThroughMsgResult) {
  HWND dialog = Create(kProgress);
  ASSERT_NE(dialog, nullptr);
  dialog_log.answer_for_user_message = 1234;
  EXPECT_EQ(SendMessageA(dialog, WM_USER + 7, 0, 0), 1234);
  // What the procedure leaves to the default handling still works.
  EXPECT_EQ(GetWindowTextLengthA(dialog), 14);
}

TEST_F(DialogTest, DestroyingTheDialogTakesItsControls) {
  HWND dialog = Create(kProgress);
  ASSERT_NE(dialog, nullptr);
  // Fetched while the dialog exists, since a destroyed one can no longer be asked for its
  // controls.
  HWND cancel = GetDlgItem(dialog, IDCANCEL);
  dialog_log.messages.clear();
  EXPECT_TRUE(DestroyWindow(dialog));
  EXPECT_FALSE(IsWindow(dialog));
  EXPECT_FALSE(IsWindow(cancel));
  bool saw_destroy = false;
  for (const MSG& msg : dialog_log.messages) saw_destroy |= msg.message == WM_DESTROY;
  EXPECT_TRUE(saw_destroy);
  EXPECT_EQ(FindWindowA(nullptr, "Indexing Files"), nullptr);
  // A message to a stale handle must return 0 and not reach freed state.
  EXPECT_EQ(SendMessageA(cancel, BM_CLICK, 0, 0), 0);
}

TEST_F(DialogTest, CreationFailures) {
  // Its address stands in for a procedure: valid memory, but data and not code.
  int data = 0;
  struct Case {
    const char* name;
    HINSTANCE instance;
    UINT id;
    HWND owner;
    DLGPROC proc;
    DWORD error;
  };
  const Case cases[] = {
      {"unknown template", kInstance, 999, nullptr, RecordingDialogProc,
       ERROR_RESOURCE_NAME_NOT_FOUND},
      {"unknown module", reinterpret_cast<HINSTANCE>(0x5), kProgress, nullptr,
       RecordingDialogProc, ERROR_RESOURCE_NAME_NOT_FOUND},
      {"invalid owner", kInstance, kProgress, reinterpret_cast<HWND>(0x77), RecordingDialogProc,
       ERROR_INVALID_WINDOW_HANDLE},
      {"unknown control class", kInstance, kBroken, nullptr, RecordingDialogProc,
       ERROR_CANNOT_FIND_WND_CLASS},
      {"template without its items", kInstance, kUnsound, nullptr, RecordingDialogProc,
       ERROR_INVALID_PARAMETER},
      {"procedure that is no code", kInstance, kProgress, nullptr,
       reinterpret_cast<DLGPROC>(&data), ERROR_INVALID_PARAMETER},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    // Clears the code of the previous case, which could otherwise satisfy the check below.
    SetLastError(0);
    EXPECT_EQ(CreateDialogParamA(test.instance, Template(test.id), test.owner, test.proc, 0),
              nullptr);
    EXPECT_EQ(GetLastError(), test.error);
  }
  EXPECT_EQ(FindWindowA(nullptr, "Broken"), nullptr);  // nothing left behind

  // Here the template is sound, but the procedure destroys the dialog during WM_INITDIALOG, so
  // creation must return null and not a dead handle.
  dialog_log.destroy_on_init = true;
  EXPECT_EQ(Create(kProgress), nullptr);
  EXPECT_EQ(FindWindowA(nullptr, "Indexing Files"), nullptr);
}

}  // namespace
