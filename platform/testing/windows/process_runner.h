// A program run as a separate process for a test, Windows side: its input
// from the null device, its output and errors captured, its exit code, a
// time limit, variables added to the environment it inherits, and a
// working folder. The child never gets a console window of its own, which
// would take the foreground from the window tests on the same desktop.
// The same interface as the POSIX side's process_runner.h.
// Header only; safe to call from several threads at once.
#ifndef IDXLIB_TESTING_PROCESS_RUNNER_H_
#define IDXLIB_TESTING_PROCESS_RUNNER_H_

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "process_request.h"
#include "windows_command_line.h"

namespace idxlib_testing {

namespace process_detail {

// The caller's environment with `added` set on top, as the block
// CreateProcessA takes (sorted order is not needed by the child).
inline std::vector<char> EnvironmentBlock(const std::vector<std::string>& added) {
  std::vector<std::string> entries;
  if (char* strings = GetEnvironmentStringsA()) {
    for (const char* entry = strings; *entry != '\0'; entry += std::strlen(entry) + 1) {
      entries.emplace_back(entry);
    }
    FreeEnvironmentStringsA(strings);
  }
  for (const std::string& entry : added) {
    const std::string name = entry.substr(0, entry.find('=') + 1);
    for (auto it = entries.begin(); it != entries.end();) {
      it = _strnicmp(it->c_str(), name.c_str(), name.size()) == 0 ? entries.erase(it) : it + 1;
    }
    entries.push_back(entry);
  }
  std::vector<char> block;
  for (const std::string& entry : entries) block.insert(block.end(), entry.c_str(), entry.c_str() + entry.size() + 1);
  block.push_back('\0');
  return block;
}

// A fresh file that the child writes and the caller reads back, gone once
// both have closed it.
inline HANDLE CaptureFile() {
  char folder[MAX_PATH];
  char path[MAX_PATH];
  if (GetTempPathA(sizeof(folder), folder) == 0 || GetTempFileNameA(folder, "run", 0, path) == 0) {
    return INVALID_HANDLE_VALUE;
  }
  SECURITY_ATTRIBUTES inherited = {sizeof(inherited), nullptr, TRUE};
  return CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                     &inherited, CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE,
                     nullptr);
}

inline std::string ReadBack(HANDLE file) {
  std::string text;
  if (SetFilePointer(file, 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) return text;
  char buffer[65536];
  DWORD got = 0;
  while (ReadFile(file, buffer, sizeof(buffer), &got, nullptr) && got > 0) text.append(buffer, got);
  return text;
}

inline std::string ErrorText(const char* what) {
  return std::string(what) + " failed: error " + std::to_string(GetLastError());
}

}  // namespace process_detail

// Runs `request` and waits for its end (or its time limit).
inline ProcessResult RunProcess(const ProcessRequest& request) {
  using namespace process_detail;
  ProcessResult result;
  std::vector<std::string> words = {request.program};
  words.insert(words.end(), request.args.begin(), request.args.end());
  const std::string line = command_line::CommandLineOf(words);
  std::vector<char> command(line.begin(), line.end());
  command.push_back('\0');
  std::vector<char> environment;
  if (!request.environment.empty()) environment = EnvironmentBlock(request.environment);

  SECURITY_ATTRIBUTES inherited = {sizeof(inherited), nullptr, TRUE};
  HANDLE input = CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                             OPEN_EXISTING, 0, nullptr);
  HANDLE out = CaptureFile();
  HANDLE err = CaptureFile();
  PROCESS_INFORMATION process = {};
  if (input == INVALID_HANDLE_VALUE || out == INVALID_HANDLE_VALUE || err == INVALID_HANDLE_VALUE) {
    result.why = ErrorText("making the output files");
  } else {
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input;
    startup.hStdOutput = out;
    startup.hStdError = err;
    result.started =
        CreateProcessA(request.program.c_str(), command.data(), nullptr, nullptr, TRUE,
                       CREATE_NO_WINDOW,
                       environment.empty() ? nullptr : environment.data(),
                       request.folder.empty() ? nullptr : request.folder.c_str(), &startup,
                       &process) != 0;
    if (!result.started) result.why = ErrorText("CreateProcessA");
  }
  if (result.started) {
    const DWORD limit = request.time_limit_seconds > 0
                            ? static_cast<DWORD>(request.time_limit_seconds) * 1000
                            : INFINITE;
    if (WaitForSingleObject(process.hProcess, limit) == WAIT_TIMEOUT) {
      result.timed_out = true;
      TerminateProcess(process.hProcess, 1);
      WaitForSingleObject(process.hProcess, INFINITE);
    }
    DWORD code = 0;
    if (GetExitCodeProcess(process.hProcess, &code)) result.status = static_cast<int>(code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    result.out = ReadBack(out);
    result.err = ReadBack(err);
  }
  for (HANDLE handle : {input, out, err}) {
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  }
  return result;
}

}  // namespace idxlib_testing

#endif  // IDXLIB_TESTING_PROCESS_RUNNER_H_
