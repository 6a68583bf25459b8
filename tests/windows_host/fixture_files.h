// Fixture files written by the Windows test hosts (tests/progress_dialog,
// tests/idx_console) through the system's own calls, so that a host needs
// nothing of the library to set up its tree.
#ifndef IDXLIB_TESTS_WINDOWS_HOST_FIXTURE_FILES_H_
#define IDXLIB_TESTS_WINDOWS_HOST_FIXTURE_FILES_H_

#include <windows.h>

#include <string>

// Writes `text` as the whole of the file at `path`, made or emptied first.
// True when every byte was written.
inline bool WriteText(const std::string& path, const std::string& text) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  BOOL ok = WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(file);
  return ok && written == text.size();
}

#endif  // IDXLIB_TESTS_WINDOWS_HOST_FIXTURE_FILES_H_
