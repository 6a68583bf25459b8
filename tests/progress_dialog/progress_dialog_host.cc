// A Windows host without a progress callback, run on a real display by
// progress_dialog_test.sh: the library shows its own progress dialog for a
// create and a rebuild. While it is up the host finds it by its caption,
// checks what it shows and that the owner window is disabled, has it
// photographed, and cancels the job: the create with BM_CLICK, the rebuild
// with a real click through the display. Then it checks the outcome:
// nothing kept of the cancelled create, the old index still found after the
// cancelled rebuild, the owner enabled again.
//
// The job waits while the host looks: the first time the dialog is given a
// current file, a thread hook posts a message to the owner window, and the
// library's own message pump dispatches it; the owner's window procedure
// then holds the job for as long as the inspection takes.
//
// Talks to the script on stdin and stdout, one line each way:
//   "shot"        -> "done" once the screen is saved
//   "click X Y"   -> "done" once the pointer clicked at screen point X, Y
// Prints "passed" last on success; every failure is a line "FAILED: ...".
// Usage: progress_dialog_host.exe WORK_FOLDER
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "baseutil/clist.h"
#include "idxlib/cidxdef.h"
#include "idxlib/cidxreg.h"
#include "idxlib/cindex.h"

#include "fixture_files.h"

namespace {

constexpr char kCaption[] = "Indexing Files";
constexpr char kDescription[] = "Dialog notes";
constexpr char kWord[] = "quarterly";
constexpr int kFileCount = 120;
constexpr int kFileNameControl = 161;
constexpr UINT kHoldMessage = WM_APP + 1;

enum class Cancel { kByMessage, kByPointer };

struct HostState {
  HWND owner = nullptr;
  bool armed = false;  // the next current file holds the job
  bool held = false;   // the job was held and looked at
  Cancel cancel = Cancel::kByMessage;
  int failures = 0;
};

HostState g_state;

void Fail(const std::string& what) {
  std::printf("FAILED: %s\n", what.c_str());
  std::fflush(stdout);
  ++g_state.failures;
}

void Expect(bool condition, const std::string& what) {
  if (!condition) Fail(what);
}

// Sends one request line to the script and waits for its answer.
bool Ask(const std::string& request) {
  std::printf("%s\n", request.c_str());
  std::fflush(stdout);
  char answer[64] = {};
  if (std::fgets(answer, sizeof(answer), stdin) == nullptr || std::strncmp(answer, "done", 4) != 0) {
    Fail("no answer from the script to '" + request + "'");
    return false;
  }
  return true;
}

std::string ControlText(HWND dialog, int id) {
  char text[512] = {};
  GetDlgItemTextA(dialog, id, text, sizeof(text));
  return text;
}

bool IsNumber(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

const std::vector<std::string> kStageTexts = {
    "Working...",      "Starting Index Operation...", "Creating Index...",
    "Checking Files...", "Reading Files...",          "Storing Words...",
    "Merging Temporary Files...", "Compressing Index...", "Indexing Complete!"};

// What the dialog shows while the job is held at a current file.
void CheckDialog(HWND dialog) {
  Expect(IsWindowVisible(dialog) != FALSE, "the dialog is not visible");
  Expect(GetWindow(dialog, GW_OWNER) == g_state.owner, "the dialog is not owned by the host's window");
  Expect(IsWindowEnabled(g_state.owner) == FALSE, "the owner window is enabled while the dialog is up");
  Expect(ControlText(dialog, 151) == kDescription, "index name shows '" + ControlText(dialog, 151) + "'");
  std::string stage = ControlText(dialog, 152);
  bool known_stage = false;
  for (const std::string& text : kStageTexts) known_stage = known_stage || stage == text;
  Expect(known_stage, "index stage shows '" + stage + "'");
  Expect(IsNumber(ControlText(dialog, 153)), "percent done shows '" + ControlText(dialog, 153) + "'");
  std::string name = ControlText(dialog, 161);
  std::string folder = ControlText(dialog, 162);
  std::string path = folder + (EndsWith(folder, "\\") ? "" : "\\") + name;
  Expect(!name.empty() && GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES,
         "name and location '" + path + "' are not a file of the tree");
  Expect(!ControlText(dialog, 163).empty(), "the file type is empty");
  Expect(IsNumber(ControlText(dialog, 164)), "word count shows '" + ControlText(dialog, 164) + "'");
  Expect(IsNumber(ControlText(dialog, 165)), "file percent shows '" + ControlText(dialog, 165) + "'");
  Expect(EndsWith(ControlText(dialog, 171), "Bytes"), "disk space shows '" + ControlText(dialog, 171) + "'");
  Expect(ControlText(dialog, 172).find(':') != std::string::npos,
         "elapsed time shows '" + ControlText(dialog, 172) + "'");
  HWND cancel = GetDlgItem(dialog, IDCANCEL);
  Expect(cancel != nullptr && IsWindowVisible(cancel) && IsWindowEnabled(cancel),
         "no usable Cancel button");
  Expect(ControlText(dialog, IDCANCEL) == "Cancel", "the button reads '" + ControlText(dialog, IDCANCEL) + "'");
}

// Waits until the pointer's click on `button` is in the thread's queue,
// left there for the library's pump to deliver. False after ten seconds.
bool AwaitClick(HWND button) {
  for (int round = 0; round < 100; ++round) {
    MSG message;
    if (PeekMessageA(&message, button, WM_LBUTTONUP, WM_LBUTTONUP, PM_NOREMOVE)) return true;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
  }
  return false;
}

// Lets the dialog paint and its drawing reach the display: Wine hands what
// a window drew to the X server while the thread waits for messages.
void LetTheScreenCatchUp(HWND dialog) {
  RedrawWindow(dialog, nullptr, nullptr,
               RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW | RDW_ALLCHILDREN);
  for (int round = 0; round < 4; ++round) {
    MSG message;
    while (PeekMessageA(&message, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE)) DispatchMessageA(&message);
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
  }
}

// The hold: the job is inside the library's message pump until this
// returns.
void InspectAndCancel() {
  g_state.held = true;
  HWND dialog = FindWindowA("#32770", kCaption);
  if (dialog == nullptr) return Fail("no window captioned 'Indexing Files'");
  CheckDialog(dialog);
  HWND cancel = GetDlgItem(dialog, IDCANCEL);
  if (g_state.cancel == Cancel::kByMessage) {
    LetTheScreenCatchUp(dialog);
    if (!Ask("shot")) return;
    SendMessageA(cancel, BM_CLICK, 0, 0);
    Expect(IsWindow(dialog) && IsWindowVisible(dialog), "Cancel closed the dialog before the job ended");
    return;
  }
  RECT box;
  GetWindowRect(cancel, &box);
  char request[64];
  std::snprintf(request, sizeof(request), "click %ld %ld", (box.left + box.right) / 2,
                (box.top + box.bottom) / 2);
  if (!Ask(request)) return;
  Expect(AwaitClick(cancel), std::string("the pointer's ") + request + " never reached Cancel");
}

LRESULT CALLBACK OwnerProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == kHoldMessage) {
    InspectAndCancel();
    return 0;
  }
  return DefWindowProcA(window, message, wparam, lparam);
}

// Sees every message sent on this thread; the first text given to the
// dialog's current-file control while armed asks the owner for a hold.
LRESULT CALLBACK WatchTexts(int code, WPARAM wparam, LPARAM lparam) {
  const auto* sent = reinterpret_cast<const CWPSTRUCT*>(lparam);
  if (code == HC_ACTION && g_state.armed && sent->message == WM_SETTEXT &&
      GetDlgCtrlID(sent->hwnd) == kFileNameControl && sent->lParam != 0 &&
      reinterpret_cast<const char*>(sent->lParam)[0] != '\0') {
    g_state.armed = false;
    PostMessageA(g_state.owner, kHoldMessage, 0, 0);
  }
  return CallNextHookEx(nullptr, code, wparam, lparam);
}

HWND MakeOwnerWindow() {
  WNDCLASSA window_class = {};
  window_class.lpfnWndProc = OwnerProcedure;
  window_class.hInstance = GetModuleHandleA(nullptr);
  window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_APPWORKSPACE + 1);
  window_class.lpszClassName = "ProgressDialogHost";
  if (RegisterClassA(&window_class) == 0) return nullptr;
  HWND window = CreateWindowExA(0, "ProgressDialogHost", "Host window", WS_OVERLAPPEDWINDOW, 40, 40,
                                720, 520, nullptr, nullptr, window_class.hInstance, nullptr);
  if (window != nullptr) {
    ShowWindow(window, SW_SHOW);
    UpdateWindow(window);
  }
  return window;
}

// kFileCount text files in four folders, each holding kWord once.
bool MakeTree(const std::string& tree) {
  CreateDirectoryA(tree.c_str(), nullptr);
  for (int file = 0; file < kFileCount; ++file) {
    std::string folder = tree + "\\part" + std::to_string(file % 4);
    CreateDirectoryA(folder.c_str(), nullptr);
    std::string text = std::string(kWord) + " report " + std::to_string(file) + "\n";
    for (int line = 0; line < 40; ++line) text += "budget line " + std::to_string(line * file) + "\n";
    if (!WriteText(folder + "\\notes" + std::to_string(file) + ".txt", text)) return false;
  }
  return true;
}

long FoundFiles(const CINDEX& index, const char* name) {
  CLIST results;
  long found = 0;
  long hits = 0;
  CINDEXERR result = index.TextSearch(kWord, 0, name, nullptr, nullptr, &results, &found, &hits);
  return result < CINDEXERR_OK ? -1 : found;
}

bool DialogGone() { return FindWindowA("#32770", kCaption) == nullptr; }

// One job under the dialog, held once at a current file and cancelled.
CINDEXERR RunHeld(Cancel cancel, CINDEXERR (*job)(const CINDEX&, CIDXDEF&), const CINDEX& index,
                  CIDXDEF& definition) {
  g_state.cancel = cancel;
  g_state.held = false;
  g_state.armed = true;
  CINDEXERR result = job(index, definition);
  g_state.armed = false;
  Expect(g_state.held, "the dialog never showed a current file");
  Expect(DialogGone(), "the dialog is still up after the job");
  Expect(IsWindowEnabled(g_state.owner) != FALSE, "the owner window stays disabled after the job");
  return result;
}

CINDEXERR Create(const CINDEX& index, CIDXDEF& definition) { return index.CreateIndexFile(definition); }
CINDEXERR Rebuild(const CINDEX& index, CIDXDEF& definition) { return index.RebuildIndexFile(definition); }

void Run(const std::string& work) {
  std::string tree = work + "\\tree";
  std::string base = work + "\\base";
  if (!MakeTree(tree) || !CreateDirectoryA(base.c_str(), nullptr)) return Fail("cannot make the fixture");
  g_state.owner = MakeOwnerWindow();
  if (g_state.owner == nullptr) return Fail("cannot make the owner window");
  HHOOK hook = SetWindowsHookExA(WH_CALLWNDPROC, WatchTexts, nullptr, GetCurrentThreadId());
  if (hook == nullptr) return Fail("cannot watch the dialog's texts");

  CIDXREG registry;
  registry.SetIndexBaseDir(base.c_str());
  CINDEX index;
  if (!index.IsValid() || !index.IsEngineInitialized()) return Fail("no engine");
  index.SetDefaultCallbackInfo(g_state.owner);

  CIDXDEF definition;
  definition.IndexDescription = kDescription;
  std::string name = static_cast<const char*>(definition.GetShortIndexName(nullptr));
  std::string folder = base + "\\" + name;
  definition.IndexLocation = base.c_str();
  definition.IndexDir = folder.c_str();
  definition.DataFileName = (folder + "\\" + name + ".ini").c_str();
  definition.FileTypeSet = "*.*";
  definition.FileLocationSet = (tree + "|1").c_str();
  CIDXDEF pristine = definition;

  CINDEXERR created = RunHeld(Cancel::kByMessage, Create, index, definition);
  Expect(created == CINDEXERR_CANCELLED, "the cancelled create answered " + std::to_string(created));
  CIDXDEF probe;
  Expect(probe.Reg_ReadDefinition(name.c_str()) == 0, "the cancelled create left its definition");
  Expect(GetFileAttributesA(folder.c_str()) == INVALID_FILE_ATTRIBUTES,
         "the cancelled create left its folder " + folder);

  definition = pristine;
  created = index.CreateIndexFile(definition);
  Expect(created == CINDEXERR_OK, "the create answered " + std::to_string(created));
  Expect(DialogGone() && IsWindowEnabled(g_state.owner), "the dialog of a whole create stayed");
  Expect(FoundFiles(index, name.c_str()) == kFileCount, "the new index does not find every file");

  CINDEXERR rebuilt = RunHeld(Cancel::kByPointer, Rebuild, index, definition);
  Expect(rebuilt == CINDEXERR_CANCELLED, "the cancelled rebuild answered " + std::to_string(rebuilt));
  Expect(probe.Reg_ReadDefinition(name.c_str()) != 0, "the cancelled rebuild lost the definition");
  Expect(FoundFiles(index, name.c_str()) == kFileCount,
         "after the cancelled rebuild the old index finds " +
             std::to_string(FoundFiles(index, name.c_str())) + " files");
  index.DeleteIndexFile(name.c_str());
  UnhookWindowsHookEx(hook);
  DestroyWindow(g_state.owner);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: progress_dialog_host WORK_FOLDER\n");
    return 2;
  }
  Run(argv[1]);
  if (g_state.failures != 0) return 1;
  std::printf("passed\n");
  return 0;
}
