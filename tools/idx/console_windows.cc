#include <windows.h>

#include <cerrno>

#include "console.h"
#include "exit_status.h"

namespace idx {

// A console, whatever its mode; a file or pipe is no terminal.
bool ErrorIsTerminal() {
  HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  return error != INVALID_HANDLE_VALUE && GetConsoleMode(error, &mode) != 0;
}

bool OutputIsTerminal() {
  HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  if (output == INVALID_HANDLE_VALUE || !GetConsoleMode(output, &mode)) return false;
  return SetConsoleMode(output, mode | ENABLE_PROCESSED_OUTPUT |
                                    ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

size_t TerminalColumns() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &info)) {
    int columns = info.srWindow.Right - info.srWindow.Left + 1;
    if (columns >= 20) return static_cast<size_t>(columns);
  }
  return 80;
}

// A pipe whose reader closed fails its writes with EPIPE (ERROR_NO_DATA).
bool OutputReaderGone(int error) { return error == EPIPE; }

// Windows has no SIGPIPE; its number on POSIX (13) keeps the status the same.
int ReaderGoneStatus() { return kExitSignalBase + 13; }

}  // namespace idx
