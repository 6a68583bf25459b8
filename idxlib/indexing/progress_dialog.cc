/*
 * Shows a running index job in a modeless dialog and keeps the thread's windows responding while
 * the engine occupies it. A report passes from DefaultIndexProgress to UpdateProgressDialog, which
 * formats the values, fills the controls and then drains the message queue. During a drain a
 * Cancel click reaches ProgressDialogProc, which raises a flag through the address kept in the
 * dialog's user data, so the record holding that flag must outlive the dialog. PumpMessages is a
 * second drain, independent of reports, that also tells its caller about a quit message.
 */
#include "indexing/progress_dialog.h"

#include <cstdint>

#include "baseutil/util.h"
#include "core/engine_context.h"
#include "core/library_entry.h"
#include "resources/string_ids.h"
#include "win32/probes.h"
#include "win32/time.h"

namespace idxlib {
namespace {

constexpr int kTimeTextSize = 276;

// Paired by position with kStageTextIds. A new stage needs an entry at the same place in both
// tables and a larger bound in GetStageTextId.
const int kStageCodes[9] = {0, 1, 2, 3, 4, 5, 6, 7, 8};
const unsigned int kStageTextIds[9] = {
    kIdsStageWorking, kIdsStageStarting, kIdsStageCreating, kIdsStageChecking, kIdsStageReading,
    kIdsStageStoring, kIdsStageMerging,  kIdsStageCompressing, kIdsStageComplete};

void SetControl(HWND dialog, int id, const char* text) {
  HWND control = GetDlgItem(dialog, id);
  if (control != nullptr) SetWindowTextA(control, text);
}

// Setting a text repaints the control even when nothing changed, so equal text is skipped to avoid
// flicker on frequent reports.
void SetControlIfChanged(HWND dialog, int id, const char* text) {
  HWND control = GetDlgItem(dialog, id);
  if (control == nullptr) return;
  CSTRING current;
  current.GetWindowTextA(control);
  if (current.Compare(text) != 0) SetWindowTextA(control, text);
}

void SetControlNumber(HWND dialog, int id, unsigned int number) {
  CSTRING text;
  text.wsprintfA("%u", number);
  SetControl(dialog, id, text);
}

// A quit request met while draining the queue belongs to the host's own
// message loop, which must still end: it is taken out so that the drain
// ends, and posted again, with its exit code, once the queue is empty.
struct QuitSeen {
  bool seen = false;
  int exit_code = 0;
  // True when `message` is the quit request; it is then noted.
  bool Note(const MSG& message) {
    if (message.message != WM_QUIT) return false;
    seen = true;
    exit_code = static_cast<int>(message.wParam);
    return true;
  }
  void PostAgain() const {
    if (seen) PostQuitMessage(exit_code);
  }
};

void DrainThroughDialog(HWND dialog) {
  MSG message;
  QuitSeen quit;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE | PM_NOYIELD)) {
    if (quit.Note(message)) continue;
    // Gives the dialog its Tab, Enter and Esc handling; Esc arrives in the dialog procedure as the
    // Cancel command. A message it has handled must not be dispatched a second time.
    if (!IsDialogMessageA(dialog, &message)) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
  }
  quit.PostAgain();
}

}  // namespace

unsigned int GetStageTextId(int stage) {
  for (int i = 0; i < 9; ++i) {
    if (kStageCodes[i] == stage) return kStageTextIds[i];
  }
  return kIdsStageWorking;
}

CSTRING FormatDiskSpace(unsigned int bytes) {
  constexpr uint64_t kKilo = 1024u;
  constexpr uint64_t kMega = kKilo * 1024u;
  constexpr uint64_t kGiga = kMega * 1024u;
  CSTRING text;
  HINSTANCE instance = ModuleInstance();
  if (instance != nullptr) {
    uint64_t unit = 0;
    unsigned int id = kIdsDiskBytes;
    // The comparisons are strict, so a value exactly on a limit keeps the smaller unit: 1024 is
    // still shown in bytes, 1025 as 1.00 KBytes.
    if (bytes > kGiga) {
      unit = kGiga;
      id = kIdsDiskGBytes;
    } else if (bytes > kMega) {
      unit = kMega;
      id = kIdsDiskMBytes;
    } else if (bytes > kKilo) {
      unit = kKilo;
      id = kIdsDiskKBytes;
    }
    if (unit == 0) {
      text.IDsprintf(instance, id, bytes);
    } else {
      auto whole = static_cast<unsigned int>(bytes / unit);
      // Widened to 64 bits because bytes * 100 passes 32 bits from about 43 million on. For
      // 1572864 bytes in MBytes: 157286400 / 1048576 = 150, and 150 % 100 gives the 50 of "1.50".
      auto hundredths = static_cast<unsigned int>(uint64_t{bytes} * 100u / unit % 100u);
      text.IDsprintf(instance, id, whole, hundredths);
    }
  }
  // Covers both a missing module instance and a string resource that gave no text: the bare number
  // is shown.
  if (text.GetStrLen() == 0) text.wsprintfA("%u", bytes);
  return text;
}

// 3725 seconds split into 1, 2 and 5. 90061 seconds give 25 hours, which skips the locale's format
// and ends as "25:01:01".
CSTRING FormatElapsedTime(unsigned int seconds) {
  unsigned int hours = seconds / 3600u;
  unsigned int minutes = seconds % 3600u / 60u;
  unsigned int rest = seconds % 60u;
  CSTRING text;
  // Hours past 23 are no time of day; they would also wrap in the record.
  if (hours < 24u && text.GetBufLen(kTimeTextSize) != 0) {
    // The date members can stay zero, as GetTimeFormatA reads only the time members.
    SYSTEMTIME time = {};
    time.wHour = static_cast<WORD>(hours);
    time.wMinute = static_cast<WORD>(minutes);
    time.wSecond = static_cast<WORD>(rest);
    if (GetTimeFormatA(LOCALE_USER_DEFAULT, TIME_NOTIMEMARKER | TIME_FORCE24HOURFORMAT, &time,
                       nullptr, static_cast<char*>(text), kTimeTextSize) == 0) {
      text = "";
    }
  }
  HINSTANCE instance = ModuleInstance();
  // Reached with empty text when the hours were too large, no buffer was had or the locale call
  // failed. Without a module instance the result stays empty.
  if (text.GetStrLen() == 0 && instance != nullptr) {
    text.IDsprintf(instance, kIdsElapsedTime, hours, minutes, rest);
  }
  return text;
}

INT_PTR CALLBACK ProgressDialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    UTIL_CenterPopup(dialog);
    SetWindowLongPtrA(dialog, DWLP_USER, lparam);
    return TRUE;
  }
  if (message == WM_COMMAND && LOWORD(wparam) == kIdcCancel) {
    // Null when the dialog was created without a parameter. The flag is only ever set here, so
    // repeated clicks change nothing.
    auto* cancel_requested = reinterpret_cast<int32_t*>(GetWindowLongPtrA(dialog, DWLP_USER));
    if (cancel_requested != nullptr) *cancel_requested = 1;
  }
  // Leaves the message to the default dialog handling.
  return FALSE;
}

int DefaultIndexProgress(_CINDEX_IPROGRESS_CBDATA* progress, IDXENGINECONTEXT* context) {
  if (!IsUsableContext(context)) return 1;
  if (context->progressDialog == nullptr || progress == nullptr) return 1;
  UpdateProgressDialog(context->progressDialog, progress);
  // Read after the update, because its drain may just have handled a Cancel click. The click is
  // seen only when this is the same record whose flag address was given to the dialog at creation.
  return progress->cancelRequested == 0 ? 1 : 0;
}

int UpdateProgressDialog(HWND dialog, const _CINDEX_IPROGRESS_CBDATA* progress) {
  if (dialog == nullptr || !IsWindow(dialog)) return 1;
  if (progress != nullptr && !IsBadReadPtr(progress, sizeof(*progress))) {
    CSTRING elapsed = FormatElapsedTime(progress->elapsedSeconds);
    CSTRING disk_space = FormatDiskSpace(progress->diskSpaceAvailable);
    // The definition's description is preferred to the bare index name; with neither, the control
    // keeps its earlier text.
    const char* name =
        progress->indexDescription != nullptr ? progress->indexDescription : progress->indexName;
    if (name != nullptr) SetControlIfChanged(dialog, kIdcIndexName, name);
    CSTRING stage;
    stage.LoadStringA(ModuleInstance(), GetStageTextId(progress->stage));
    SetControl(dialog, kIdcIndexStage, stage);
    SetControlNumber(dialog, kIdcPercentDone, progress->percentDone);
    SetControlIfChanged(dialog, kIdcFileName, progress->fileName);
    SetControlIfChanged(dialog, kIdcFileLocation, progress->fileLocation);
    SetControlIfChanged(dialog, kIdcFileType, progress->fileTypeName);
    SetControlNumber(dialog, kIdcWordCount, progress->wordCount);
    SetControlNumber(dialog, kIdcFilePercentDone, static_cast<unsigned int>(progress->filePercentDone));
    SetControlIfChanged(dialog, kIdcDiskSpace, disk_space);
    SetControlIfChanged(dialog, kIdcElapsedTime, elapsed);
    // Comes after the controls are filled, so a dialog created hidden first appears with its texts
    // in place.
    ShowWindow(dialog, SW_SHOW);
  }
  // Runs last so that the new texts are painted and waiting clicks are handled before the engine
  // goes on.
  DrainThroughDialog(dialog);
  return 1;
}

int PumpMessages(IDXENGINECONTEXT* context) {
  const bool usable = IsUsableContext(context);
  MSG message;
  QuitSeen quit;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE | PM_NOYIELD)) {
    if (quit.Note(message)) continue;
    if (usable) {
      // The progress dialog is asked before the owner window, and whichever handles the message
      // ends its processing. With an unusable context neither window is read and messages are
      // simply dispatched.
      if (context->progressDialog != nullptr && IsDialogMessageA(context->progressDialog, &message)) {
        continue;
      }
      if (context->ownerWindow != nullptr && IsDialogMessageA(context->ownerWindow, &message)) {
        continue;
      }
    }
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  quit.PostAgain();
  return quit.seen ? 0 : 1;
}

}  // namespace idxlib
