// The timer on Windows: a task of the system's task scheduler, made,
// deleted and asked after through its schtasks program. schtasks is started
// directly, with every word quoted for its command line, never through a
// command interpreter. The task's definition goes to it as a file, which
// says what the command-line options cannot (priority, no time limit, one
// run at a time). $IDXLIB_SCHTASKS, when set, is run instead, so that tests
// and trials never reach the user's real task scheduler.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "exit_status.h"
#include "messages.h"
#include "scheduler_timer.h"
#include "scheduler_units.h"
#include "windows_command_line.h"

namespace idx {
namespace {

std::string SchtasksProgram() {
  const char* chosen = std::getenv("IDXLIB_SCHTASKS");
  if (chosen != nullptr && chosen[0] != '\0') return chosen;
  // From the system's own folder, never one found along the search path.
  char folder[MAX_PATH];
  const UINT length = GetSystemDirectoryA(folder, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return std::string();
  return std::string(folder, length) + "\\schtasks.exe";
}

// Runs the task scheduler's program with `args` and waits. Its output and
// its error output, together, in *output. Its exit status, or -1 when it
// could not be started.
int RunSchtasks(const std::vector<std::string>& args, std::string* output) {
  output->clear();
  const std::string program = SchtasksProgram();
  if (program.empty()) return -1;
  std::vector<std::string> words = {program};
  words.insert(words.end(), args.begin(), args.end());
  std::string line = command_line::CommandLineOf(words);
  std::vector<char> writable(line.begin(), line.end());
  writable.push_back('\0');

  SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
  HANDLE read_end = nullptr, write_end = nullptr;
  if (!CreatePipe(&read_end, &write_end, &inherit, 0)) return -1;
  SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
  HANDLE nothing = CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                               OPEN_EXISTING, 0, nullptr);
  STARTUPINFOA startup = {};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = nothing;
  startup.hStdOutput = write_end;
  startup.hStdError = write_end;
  PROCESS_INFORMATION process = {};
  const BOOL started = CreateProcessA(program.c_str(), writable.data(), nullptr, nullptr, TRUE,
                                      CREATE_NO_WINDOW, nullptr, nullptr, &startup, &process);
  CloseHandle(write_end);
  if (nothing != INVALID_HANDLE_VALUE) CloseHandle(nothing);
  if (!started) {
    CloseHandle(read_end);
    return -1;
  }
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(read_end, buffer, sizeof(buffer), &got, nullptr) && got > 0) {
    output->append(buffer, got);
  }
  CloseHandle(read_end);
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 0;
  const bool known = GetExitCodeProcess(process.hProcess, &status) != FALSE;
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return known ? static_cast<int>(status) : -1;
}

std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
    text.pop_back();
  }
  return text;
}

// A schtasks call that failed, reported with what it said.
int SchtasksFailed(const std::string& what, int status, const std::string& output) {
  const std::string said = Trimmed(output);
  if (!said.empty()) std::fprintf(stderr, "%s\n", said.c_str());
  return Fail(kExitFailed,
              "the task scheduler could not " + what +
                  (status < 0 ? std::string(": schtasks.exe cannot be started")
                              : " (schtasks exit " + std::to_string(status) + ")" +
                                    (said.empty() ? std::string() : "; see its message above")));
}

// Writes `text` (UTF-8, ASCII apart from file names) to `path` as UTF-16
// with its byte order mark, the form the task scheduler reads.
bool WriteUtf16(const std::string& path, const std::string& text) {
  const int length = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0);
  if (length <= 0) return false;
  std::vector<wchar_t> wide(static_cast<size_t>(length) + 1);
  wide[0] = 0xFEFF;
  MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), &wide[1], length);
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_TEMPORARY, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const DWORD bytes = static_cast<DWORD>(wide.size() * sizeof(wchar_t));
  DWORD written = 0;
  const BOOL ok = WriteFile(file, wide.data(), bytes, &written, nullptr);
  return CloseHandle(file) && ok && written == bytes;
}

// A new, empty file of our own in the user's temporary folder.
std::string ScratchPath() {
  char folder[MAX_PATH], path[MAX_PATH];
  const DWORD length = GetTempPathA(MAX_PATH, folder);
  if (length == 0 || length >= MAX_PATH) return std::string();
  if (GetTempFileNameA(folder, "idx", 0, path) == 0) return std::string();
  return path;
}

}  // namespace

int InstallTimer(const std::string& program, const std::string&) {
  // The task runs as the user who makes it and reads that user's registry:
  // no store to pass on. A path holding a control character would not come
  // back whole from the task's definition.
  for (unsigned char c : program) {
    if (c < 0x20) return Fail(kExitFailed, "the path of idx holds a control character");
  }
  const std::string definition = ScratchPath();
  if (definition.empty() || !WriteUtf16(definition, TaskDefinitionText(program))) {
    if (!definition.empty()) DeleteFileA(definition.c_str());
    return Fail(kExitFailed, "the task's definition cannot be written in the temporary folder");
  }
  std::string output;
  const int status = RunSchtasks({"/Create", "/TN", kTaskName, "/XML", definition, "/F"}, &output);
  DeleteFileA(definition.c_str());
  if (status != 0) return SchtasksFailed("make the task '" + std::string(kTaskName) + "'", status, output);
  std::printf("installed the task '%s' of the task scheduler: '%s run-due' runs every five minutes\n",
              kTaskName, program.c_str());
  return kExitOk;
}

int RemoveTimer() {
  std::string output;
  const int status = RunSchtasks({"/Delete", "/TN", kTaskName, "/F"}, &output);
  if (status == 0) {
    std::printf("removed the task '%s' from the task scheduler\n", kTaskName);
    return kExitOk;
  }
  // It fails the same way for a task that is not there: that one is
  // nothing to remove.
  std::string query;
  if (status > 0 && RunSchtasks({"/Query", "/TN", kTaskName}, &query) != 0) {
    std::printf("the task scheduler has no task '%s': nothing to remove\n", kTaskName);
    return kExitOk;
  }
  return SchtasksFailed("delete the task '" + std::string(kTaskName) + "'", status, output);
}

std::string TimerStatusLine() {
  std::string output;
  const int status = RunSchtasks({"/Query", "/TN", kTaskName, "/FO", "LIST"}, &output);
  if (status != 0) return "task: '" + std::string(kTaskName) + "' not found by the task scheduler";
  // Its "Status:" line, where the system's language names it so.
  std::string state = "installed";
  size_t at = output.find("Status:");
  if (at != std::string::npos) {
    size_t end = output.find_first_of("\r\n", at);
    std::string value = output.substr(at + 7, end == std::string::npos ? end : end - at - 7);
    value.erase(0, value.find_first_not_of(' '));
    if (!Trimmed(value).empty()) state = Trimmed(value);
  }
  return "task: '" + std::string(kTaskName) + "' of the task scheduler (" + state + ")";
}

std::string ProgramPath() {
  char path[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return std::string();
  return std::string(path, length);
}

}  // namespace idx
