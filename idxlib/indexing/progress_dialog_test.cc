// The default progress dialog: its texts, and the dialog through a whole
// job as a host sees it (found by its caption, read through its controls,
// stopped by Cancel, Esc or a quit message), with the owner window disabled
// meanwhile.
#include "indexing/progress_dialog.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/engine_context.h"
#include "core/library_entry.h"
#include "core/test_engine_fixture.h"
#include "idxlib/cindex.h"
#include "win32/time.h"
#include "win32/window.h"

namespace idxlib_test {
namespace {

TEST(ProgressTextTest, StagesMapToTheirTexts) {
  const unsigned int expected[] = {401, 402, 403, 404, 405, 406, 407, 408, 409};
  for (int stage = 0; stage <= 8; ++stage) EXPECT_EQ(idxlib::GetStageTextId(stage), expected[stage]);
  for (int stage : {9, -1, 1000}) EXPECT_EQ(idxlib::GetStageTextId(stage), 401u) << stage;
}

TEST(ProgressTextTest, DiskSpaceUnits) {
  struct Case {
    unsigned int bytes;
    const char* text;
  };
  const Case cases[] = {
      {0, "0 Bytes"},
      {1024, "1024 Bytes"},
      {1025, "1.00 KBytes"},
      {1048576, "1024.00 KBytes"},
      {1572864, "1.50 MBytes"},
      {104857600, "100.00 MBytes"},
      {1073741824, "1024.00 MBytes"},
      {1610612736, "1.50 GBytes"},
      {0xFFFFFFFFu, "3.99 GBytes"},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(static_cast<const char*>(idxlib::FormatDiskSpace(c.bytes)), c.text) << c.bytes;
  }
}

TEST(ProgressTextTest, ElapsedTimeUsesTheLocaleFormatElseTheFallback) {
  SYSTEMTIME time = {};
  time.wHour = 1;
  time.wMinute = 2;
  time.wSecond = 5;
  char expected[276];
  ASSERT_GT(GetTimeFormatA(LOCALE_USER_DEFAULT, TIME_NOTIMEMARKER | TIME_FORCE24HOURFORMAT, &time,
                           nullptr, expected, sizeof(expected)),
            0);
  EXPECT_STREQ(static_cast<const char*>(idxlib::FormatElapsedTime(3725)), expected);
  EXPECT_STREQ(static_cast<const char*>(idxlib::FormatElapsedTime(90061)), "25:01:01");
  // Hours beyond what a time record holds are no time of day either.
  EXPECT_STREQ(static_cast<const char*>(idxlib::FormatElapsedTime(65537u * 3600u)),
               "65537:00:00");
}

std::string ControlText(HWND dialog, int id) {
  char text[300] = {};
  GetWindowTextA(GetDlgItem(dialog, id), text, sizeof(text));
  return text;
}

// The progress dialog over `owner`, found as a host finds it: the top-level
// window that `owner` owns, captioned "Indexing Files" (null: none). Other
// processes may show theirs on the same desktop.
HWND FindDialogOver(HWND owner) {
  for (HWND window = GetTopWindow(nullptr); window != nullptr;
       window = GetWindow(window, GW_HWNDNEXT)) {
    char caption[32] = {};
    if (GetWindow(window, GW_OWNER) == owner &&
        GetWindowTextA(window, caption, sizeof(caption)) > 0 &&
        std::strcmp(caption, "Indexing Files") == 0) {
      return window;
    }
  }
  return nullptr;
}

// What the idle callback saw at each continue query of a job.
struct Look {
  bool dialog = false;
  bool visible = false;
  bool owner_enabled = true;
  bool centred = false;  // over the owner
  std::string name, stage, percent, file, location, type, words, file_percent, disk, time;
};

struct Watcher {
  HWND owner = nullptr;
  std::vector<Look> looks;
  // Sent to the dialog at the given continue query (counted from 0).
  int act_at = -1;
  enum Action { kEscape, kCancelTwice, kQuit } action = kEscape;
};

int WatchDialog(void* user) {
  auto* watcher = static_cast<Watcher*>(user);
  Look look;
  HWND dialog = FindDialogOver(watcher->owner);
  look.dialog = dialog != nullptr;
  if (dialog != nullptr) {
    look.visible = IsWindowVisible(dialog) != 0;
    RECT box;
    RECT owner;
    if (GetWindowRect(dialog, &box) && GetWindowRect(watcher->owner, &owner)) {
      look.centred = std::abs((box.left + box.right) - (owner.left + owner.right)) <= 2 &&
                     std::abs((box.top + box.bottom) - (owner.top + owner.bottom)) <= 2;
    }
    look.name = ControlText(dialog, 151);
    look.stage = ControlText(dialog, 152);
    look.percent = ControlText(dialog, 153);
    look.file = ControlText(dialog, 161);
    look.location = ControlText(dialog, 162);
    look.type = ControlText(dialog, 163);
    look.words = ControlText(dialog, 164);
    look.file_percent = ControlText(dialog, 165);
    look.disk = ControlText(dialog, 171);
    look.time = ControlText(dialog, 172);
  }
  if (watcher->owner != nullptr) look.owner_enabled = IsWindowEnabled(watcher->owner) != 0;
  if (static_cast<int>(watcher->looks.size()) == watcher->act_at && dialog != nullptr) {
    if (watcher->action == Watcher::kEscape) {
      PostMessageA(dialog, WM_KEYDOWN, VK_ESCAPE, 0);
    } else if (watcher->action == Watcher::kCancelTwice) {
      PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
      PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    } else {
      PostQuitMessage(0);
    }
  }
  watcher->looks.push_back(look);
  return 1;
}

class DialogJobTest : public StartedHandleTest {
 protected:
  void SetUp() override {
    StartedHandleTest::SetUp();
    if (HasFatalFailure()) return;
    // Of a predefined class: the owner needs no procedure of its own.
    watcher_.owner = CreateWindowExA(0, "STATIC", "Host", WS_VISIBLE, 0, 0, 640, 480, nullptr,
                                     nullptr, nullptr, nullptr);
    ASSERT_NE(watcher_.owner, nullptr);
    index_->SetDefaultCallbackInfo(watcher_.owner);
    ASSERT_EQ(index_->SetCallbacks(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                   WatchDialog, &watcher_),
              1);
    folder_ = base_ + "/ALPHA";
    fs::create_directories(folder_);
  }
  void TearDown() override {
    StartedHandleTest::TearDown();  // the handle goes before its owner window
    DestroyWindow(watcher_.owner);
  }
  int Run() { return index_->AddFiles("ALPHA", folder_.c_str(), "*.*", "/docs", 1); }

  Watcher watcher_;
  std::string folder_;
};

constexpr const char* kTwoReports =
    "continue\n"
    "progress 3004 4 212 1572864 90061 ALPHA report.txt /docs\n"
    "continue\n"
    "progress 3005 9 999 1024 3725 ALPHA next.txt /mail\n"
    "continue\n";

TEST_F(DialogJobTest, ShowsTheReportsWhileTheOwnerIsDisabled) {
  Register("ALPHA");
  Script(kTwoReports);
  EXPECT_EQ(Run(), CINDEXERR_OK);
  ASSERT_EQ(watcher_.looks.size(), 3u);
  const Look& hidden = watcher_.looks[0];
  EXPECT_TRUE(hidden.dialog);
  EXPECT_FALSE(hidden.visible);
  EXPECT_TRUE(hidden.centred);
  EXPECT_FALSE(hidden.owner_enabled);

  const Look& first = watcher_.looks[1];
  EXPECT_TRUE(first.visible);
  EXPECT_FALSE(first.owner_enabled);
  EXPECT_EQ(first.name, "Index ALPHA");
  EXPECT_EQ(first.stage, "Reading Files...");
  EXPECT_EQ(first.percent, "20");
  EXPECT_EQ(first.file, "report.txt");
  EXPECT_EQ(first.location, "/docs");
  EXPECT_EQ(first.type, "Rich Text Format");
  EXPECT_EQ(first.words, "80");
  EXPECT_EQ(first.file_percent, std::to_string(static_cast<unsigned int>(-84)));
  EXPECT_EQ(first.disk, "1.50 MBytes");
  EXPECT_EQ(first.time, "25:01:01");

  const Look& second = watcher_.looks[2];
  EXPECT_EQ(second.stage, "Working...");
  EXPECT_EQ(second.file, "next.txt");
  EXPECT_EQ(second.type, "Unknown");
  EXPECT_EQ(second.disk, "1024 Bytes");
  EXPECT_EQ(second.time, std::string(idxlib::FormatElapsedTime(3725)));

  // After the job: the dialog is gone, the owner enabled and on top.
  EXPECT_EQ(FindDialogOver(watcher_.owner), nullptr);
  EXPECT_EQ(index_->context->progressDialog, nullptr);
  EXPECT_TRUE(IsWindowEnabled(watcher_.owner));
  EXPECT_EQ(GetForegroundWindow(), watcher_.owner);
}

// Whether the owner was enabled when the progress dialog received
// WM_DESTROY, seen through a subclass of the dialog made at its first look.
struct DestroyWatch {
  Watcher* watcher = nullptr;
  WNDPROC dialog_proc = nullptr;
  int owner_enabled_at_destroy = -1;
} destroy_watch;

LRESULT CALLBACK NoteOwnerAtDestroy(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_DESTROY) {
    destroy_watch.owner_enabled_at_destroy = IsWindowEnabled(destroy_watch.watcher->owner) != 0;
  }
  return destroy_watch.dialog_proc(window, message, wparam, lparam);
}

int WatchDialogAndItsDestroy(void* user) {
  HWND dialog = FindDialogOver(destroy_watch.watcher->owner);
  if (dialog != nullptr && destroy_watch.dialog_proc == nullptr) {
    destroy_watch.dialog_proc = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(
        dialog, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(NoteOwnerAtDestroy)));
  }
  return WatchDialog(user);
}

TEST_F(DialogJobTest, TheOwnerIsEnabledBeforeTheDialogGoes) {
  // Destroyed while its owner is disabled, the dialog would hand its
  // activation to some other window (this one, or another program's), and
  // the owner, brought to the top after that, could not win the foreground
  // back from another program.
  HWND other = CreateWindowExA(0, "STATIC", "Other", WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr,
                               nullptr, nullptr);
  ASSERT_NE(other, nullptr);
  destroy_watch = DestroyWatch();
  destroy_watch.watcher = &watcher_;
  ASSERT_EQ(index_->SetCallbacks(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                 WatchDialogAndItsDestroy, &watcher_),
            1);
  Register("ALPHA");
  Script(kTwoReports);
  EXPECT_EQ(Run(), CINDEXERR_OK);
  ASSERT_NE(destroy_watch.dialog_proc, nullptr);
  EXPECT_EQ(destroy_watch.owner_enabled_at_destroy, 1);
  EXPECT_EQ(GetForegroundWindow(), watcher_.owner);
  DestroyWindow(other);
}

TEST_F(DialogJobTest, CancelEscAndQuitStopTheJob) {
  struct Case {
    Watcher::Action action;
    int result;
  };
  const Case cases[] = {{Watcher::kEscape, CINDEXERR_CANCELLED},
                        {Watcher::kCancelTwice, CINDEXERR_CANCELLED},
                        {Watcher::kQuit, CINDEXERR_OK}};
  for (const Case& c : cases) {
    watcher_.looks.clear();
    watcher_.act_at = 1;
    watcher_.action = c.action;
    Script(kTwoReports);
    // A quit message met by the dialog's own drain is left to the host,
    // whose idle callback keeps the job going here.
    EXPECT_EQ(Run(), c.result) << c.action;
    size_t expected_looks = c.result == CINDEXERR_CANCELLED ? 2u : 3u;
    EXPECT_EQ(watcher_.looks.size(), expected_looks) << c.action;
    EXPECT_TRUE(IsWindowEnabled(watcher_.owner));
    EXPECT_EQ(index_->context->cancelled, 0);
    MSG message;
    EXPECT_EQ(PeekMessageA(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != 0,
              c.action == Watcher::kQuit)
        << c.action;
  }
}

TEST_F(DialogJobTest, QuitMetByThePumpStopsTheJob) {
  // Without an idle callback the library's pump runs at continue queries.
  ASSERT_EQ(index_->SetCallbacks(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                 nullptr),
            1);
  Script("continue\npost-quit\ncontinue\nprogress 3004 4 0 0 0 - - -\n");
  EXPECT_EQ(Run(), CINDEXERR_CANCELLED);
  EXPECT_EQ(log_->answerCount, 2);
  // Posted again for the host's own loop.
  MSG message;
  ASSERT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(message.message, static_cast<UINT>(WM_QUIT));
  EXPECT_FALSE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(DialogJobTest, QuitWaitingBeforeTheJobKeepsItFromStarting) {
  ASSERT_EQ(index_->SetCallbacks(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                 nullptr),
            1);
  // No continue query in the job: only the drain after the dialog opens
  // can meet the quit message.
  Script("progress 3004 4 0 0 0 ALPHA a.txt /docs\n");
  PostQuitMessage(5);
  EXPECT_EQ(Run(), CINDEXERR_CANCELLED);
  EXPECT_EQ(log_->indexJobCalls, 0);
  EXPECT_EQ(index_->context->cancelled, 0);
  EXPECT_TRUE(IsWindowEnabled(watcher_.owner));
  MSG message;
  ASSERT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(message.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(message.wParam, 5u);
}

int AcceptProgress(_CINDEX_IPROGRESS_CBDATA*, void*) { return 1; }

TEST_F(DialogJobTest, HostProgressCallbackMeansNoDialogButTheOwnerComesToTheTop) {
  ASSERT_EQ(index_->SetCallbacks(AcceptProgress, nullptr, nullptr, nullptr, nullptr, nullptr,
                                 WatchDialog, &watcher_),
            1);
  HWND other = CreateWindowExA(0, "STATIC", "Other", WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr,
                               nullptr, nullptr);
  SetForegroundWindow(other);
  ASSERT_EQ(GetForegroundWindow(), other) << "the foreground is another process's before the job";
  Script(kTwoReports);
  EXPECT_EQ(Run(), CINDEXERR_OK);
  ASSERT_EQ(watcher_.looks.size(), 3u);
  for (const Look& look : watcher_.looks) {
    EXPECT_FALSE(look.dialog);
    EXPECT_TRUE(look.owner_enabled);
  }
  EXPECT_EQ(GetForegroundWindow(), watcher_.owner);
  DestroyWindow(other);
}

TEST_F(DialogJobTest, UpdateKeepsANameItHasNoTextForAndIgnoresAGoneWindow) {
  _CINDEX_IPROGRESS_CBDATA record = {};
  HWND dialog = CreateDialogParamA(idxlib::ModuleInstance(), MAKEINTRESOURCEA(100), nullptr,
                                   idxlib::ProgressDialogProc, reinterpret_cast<LPARAM>(&record));
  ASSERT_NE(dialog, nullptr);
  EXPECT_FALSE(IsWindowVisible(dialog));
  record.indexName = "NAME";
  EXPECT_EQ(idxlib::UpdateProgressDialog(dialog, &record), 1);
  EXPECT_EQ(ControlText(dialog, 151), "NAME");
  EXPECT_TRUE(IsWindowVisible(dialog));
  record.indexName = nullptr;
  idxlib::UpdateProgressDialog(dialog, &record);
  EXPECT_EQ(ControlText(dialog, 151), "NAME");
  // Cancel stores 1 through the dialog's user data; the dialog stays.
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  EXPECT_EQ(record.cancelRequested, 1);
  EXPECT_TRUE(IsWindow(dialog));
  DestroyWindow(dialog);
  EXPECT_EQ(idxlib::UpdateProgressDialog(dialog, &record), 1);
  EXPECT_EQ(idxlib::UpdateProgressDialog(nullptr, &record), 1);
}

// Counts the texts written into subclassed controls.
std::map<HWND, WNDPROC> original_procs;
std::map<HWND, int> text_writes;

LRESULT CALLBACK CountingProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_SETTEXT) ++text_writes[window];
  return original_procs[window](window, message, wparam, lparam);
}

void CountTextWrites(HWND control) {
  original_procs[control] = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(CountingProc)));
}

TEST_F(DialogJobTest, RepeatedReportsRewriteOnlyTheChangingFields) {
  _CINDEX_IPROGRESS_CBDATA record = {};
  HWND dialog = CreateDialogParamA(idxlib::ModuleInstance(), MAKEINTRESOURCEA(100), nullptr,
                                   idxlib::ProgressDialogProc, reinterpret_cast<LPARAM>(&record));
  ASSERT_NE(dialog, nullptr);
  const int changed_only[] = {151, 161, 162, 163, 171, 172};
  const int always[] = {152, 153, 164, 165};
  for (int id : changed_only) CountTextWrites(GetDlgItem(dialog, id));
  for (int id : always) CountTextWrites(GetDlgItem(dialog, id));
  record.indexName = "NAME";
  record.fileName = "a.txt";
  record.fileLocation = "/docs";
  record.fileTypeName = "ASCII";
  idxlib::UpdateProgressDialog(dialog, &record);
  record.wordCount = 5;
  idxlib::UpdateProgressDialog(dialog, &record);
  for (int id : changed_only) EXPECT_EQ(text_writes[GetDlgItem(dialog, id)], 1) << id;
  for (int id : always) EXPECT_EQ(text_writes[GetDlgItem(dialog, id)], 2) << id;
  EXPECT_EQ(ControlText(dialog, 164), "5");
  DestroyWindow(dialog);
}

}  // namespace
}  // namespace idxlib_test
