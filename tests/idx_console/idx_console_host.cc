// idx.exe on a console of its own: a console is made for this host, idx
// runs a create over a fixture tree with its error output on that console,
// the host reads the screen until the progress bar shows files being read,
// and then sends Ctrl-C to the console as a user's key would. The create
// must end as cancelled (status 130, its message on the console, nothing on
// stdout), keep nothing of itself and leave the other index searchable.
// Then a watch waiting for changes gets Ctrl-C and must end with status 130.
//
// While the event is sent the job's thread is suspended, so that the job
// cannot run to its end before the console control handler has run.
// Prints "passed" on success, each failure as "FAILED: ...", and "skipped:
// ..." with status 77 where no console can be made.
// Usage: idx_console_host.exe IDX.EXE WORK_FOLDER
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "fixture_files.h"

namespace {

constexpr int kManyFiles = 1500;
constexpr DWORD kExitInterrupted = 130;

int g_failures = 0;

void Expect(bool condition, const std::string& what) {
  if (condition) return;
  std::printf("FAILED: %s\n", what.c_str());
  std::fflush(stdout);
  ++g_failures;
}

std::string ReadText(const std::string& path) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::string();
  std::string text;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(file, buffer, sizeof(buffer), &got, nullptr) && got > 0) text.append(buffer, got);
  CloseHandle(file);
  return text;
}

// Enough text in enough files that the create reads for a while after its
// first report of a file.
bool MakeTrees(const std::string& work) {
  CreateDirectoryA((work + "\\kept").c_str(), nullptr);
  if (!WriteText(work + "\\kept\\keep.txt", "keepword\n")) return false;
  CreateDirectoryA((work + "\\many").c_str(), nullptr);
  for (int file = 0; file < kManyFiles; ++file) {
    std::string folder = work + "\\many\\" + std::to_string(file % 20);
    CreateDirectoryA(folder.c_str(), nullptr);
    std::string text = "oldword\n";
    for (int line = 0; line < 60; ++line) {
      for (int column = 0; column < 8; ++column) {
        text += "w" + std::to_string((file * 131 + line * 17 + column * 7) % 5000) + " ";
      }
      text += "\n";
    }
    if (!WriteText(folder + "\\f" + std::to_string(file) + ".txt", text)) return false;
  }
  return true;
}

HANDLE Inheritable(const char* name, DWORD access, DWORD disposition) {
  SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
  return CreateFileA(name, access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, disposition, 0,
                     nullptr);
}

struct Idx {
  PROCESS_INFORMATION process = {};
  HANDLE out = INVALID_HANDLE_VALUE;
  std::string out_path;
};

// Starts idx with `arguments`: stdin the console, stdout to out_path, and
// stderr to the console or else to out_path as well.
bool Start(const std::string& idx, const std::string& arguments, const std::string& out_path,
           bool error_on_console, Idx* run) {
  run->out_path = out_path;
  run->out = Inheritable(out_path.c_str(), GENERIC_WRITE, CREATE_ALWAYS);
  HANDLE input = Inheritable("CONIN$", GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING);
  HANDLE console = error_on_console
                       ? Inheritable("CONOUT$", GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING)
                       : INVALID_HANDLE_VALUE;
  STARTUPINFOA startup = {};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input;
  startup.hStdOutput = run->out;
  startup.hStdError = error_on_console ? console : run->out;
  std::string command = "\"" + idx + "\" " + arguments;
  std::vector<char> line(command.begin(), command.end());
  line.push_back('\0');
  BOOL started = CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                &startup, &run->process);
  CloseHandle(input);
  if (console != INVALID_HANDLE_VALUE) CloseHandle(console);
  return started != FALSE;
}

DWORD Finish(Idx* run) {
  WaitForSingleObject(run->process.hProcess, 120000);
  DWORD status = 0;
  if (!GetExitCodeProcess(run->process.hProcess, &status) || status == STILL_ACTIVE) {
    TerminateProcess(run->process.hProcess, 1);
    status = 1;
  }
  CloseHandle(run->process.hThread);
  CloseHandle(run->process.hProcess);
  CloseHandle(run->out);
  return status;
}

// Runs idx to its end, off the console; its status, and its output in
// *out.
DWORD RunIdx(const std::string& idx, const std::string& work, const std::string& arguments,
             std::string* out) {
  Idx run;
  if (!Start(idx, arguments, work + "\\out.txt", false, &run)) return 1;
  DWORD status = Finish(&run);
  *out = ReadText(run.out_path);
  return status;
}

// The text of the whole screen buffer, one row a line, blanks at the
// ends of rows dropped.
std::string Screen() {
  HANDLE console = CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  CONSOLE_SCREEN_BUFFER_INFO info;
  std::string screen;
  if (console != INVALID_HANDLE_VALUE && GetConsoleScreenBufferInfo(console, &info)) {
    std::vector<char> row(static_cast<size_t>(info.dwSize.X));
    for (SHORT y = 0; y < info.dwSize.Y; ++y) {
      DWORD got = 0;
      ReadConsoleOutputCharacterA(console, row.data(), info.dwSize.X, COORD{0, y}, &got);
      std::string text(row.data(), got);
      text.erase(text.find_last_not_of(' ') + 1);
      screen += text + "\n";
    }
  }
  if (console != INVALID_HANDLE_VALUE) CloseHandle(console);
  return screen;
}

// The host itself lives through the Ctrl-C that it sends.
BOOL WINAPI KeepHost(DWORD event) { return event == CTRL_C_EVENT ? TRUE : FALSE; }

// Waits for `text` on the screen while `process` runs; false when it ended
// first or a minute passed.
bool AwaitScreen(const std::string& text, HANDLE process) {
  for (int round = 0; round < 3000; ++round) {
    if (Screen().find(text) != std::string::npos) return true;
    if (WaitForSingleObject(process, 20) == WAIT_OBJECT_0) return Screen().find(text) != std::string::npos;
  }
  return false;
}

void Run(const std::string& idx, const std::string& work) {
  if (!MakeTrees(work)) return Expect(false, "cannot make the fixture trees");
  std::string out;
  Expect(RunIdx(idx, work, "basedir \"" + work + "\\base\"", &out) == 0, "idx basedir failed");
  Expect(RunIdx(idx, work, "create Kept --location \"" + work + "\\kept\"", &out) == 0,
         "the first create failed: " + out);

  Idx job;
  if (!Start(idx, "create Big --location \"" + work + "\\many\" --subfolders", work + "\\job.txt",
             true, &job)) {
    return Expect(false, "cannot start idx");
  }
  // The stage shows before the bar names its first file, which may still
  // be the folder walked: wait for both.
  bool reading = AwaitScreen("reading files", job.process.hProcess) &&
                 AwaitScreen(".txt", job.process.hProcess);
  std::string bar = Screen();
  Expect(reading, "no progress bar showing 'reading files' on the console:\n" + bar);
  // The bar names the current file by the system's separator.
  Expect(bar.find(".txt") != std::string::npos && bar.find('/') == std::string::npos,
         "the progress bar does not name the file by its Windows path:\n" + bar);
  if (reading) {
    SuspendThread(job.process.hThread);
    Expect(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0) != FALSE, "GenerateConsoleCtrlEvent failed");
    // The handler runs on a thread of its own in idx: it has the time of
    // this pause to record the event before the job may go on.
    Sleep(500);
    ResumeThread(job.process.hThread);
  }
  DWORD status = Finish(&job);
  std::string screen = Screen();
  std::string job_out = ReadText(job.out_path);
  Expect(status == kExitInterrupted, "the interrupted create ended with status " + std::to_string(status) +
                                         "; the console shows:\n" + screen);
  Expect(screen.find("cancelled") != std::string::npos, "no 'cancelled' on the console:\n" + screen);
  Expect(job_out.empty(), "the interrupted create printed: " + job_out);
  // Redrawn in place by carriage return and blanks: no escape sequence
  // that a console may show as text.
  Expect(screen.find('\x1b') == std::string::npos && screen.find("[K") == std::string::npos,
         "control sequences on the console:\n" + screen);

  Expect(RunIdx(idx, work, "list", &out) == 0, "idx list failed");
  Expect(out.find("Kept") != std::string::npos && out.find("Big") == std::string::npos,
         "after the interrupted create idx list shows: " + out);
  Expect(RunIdx(idx, work, "search keepword", &out) == 0, "the kept index no longer answers: " + out);

  // Ctrl-C ends a watch that waits for changes: the wait itself ends on
  // it, with no change and no look at the definitions to come.
  Idx watch;
  if (!Start(idx, "watch Kept --recheck-seconds 86400", work + "\\watch.txt", true, &watch)) {
    return Expect(false, "cannot start idx watch");
  }
  const bool watching = AwaitScreen("watching 1 folders of 1 indexes", watch.process.hProcess);
  Expect(watching, "idx watch did not start:\n" + Screen());
  if (watching) {
    Expect(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0) != FALSE, "GenerateConsoleCtrlEvent failed");
  }
  status = Finish(&watch);
  Expect(status == kExitInterrupted, "the watch ended by Ctrl-C with status " +
                                         std::to_string(status) + "; the console shows:\n" +
                                         Screen());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: idx_console_host IDX.EXE WORK_FOLDER\n");
    return 2;
  }
  // Our reports go to the script's pipe, which the console must not take.
  HANDLE report = GetStdHandle(STD_OUTPUT_HANDLE);
  FreeConsole();
  if (!AllocConsole()) {
    std::printf("skipped: no console can be made here\n");
    return 77;
  }
  SetStdHandle(STD_OUTPUT_HANDLE, report);
  SetConsoleCtrlHandler(KeepHost, TRUE);
  Run(argv[1], argv[2]);
  if (g_failures != 0) return 1;
  std::printf("passed\n");
  return 0;
}
