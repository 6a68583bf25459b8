// W32_PathNamesOpenFileA on Windows: the volume and file index of the
// handle and of a handle opened on the path, without access to the file's
// data, so that no share mode of its holders refuses the look.
#include "win32/win32.h"

extern "C" {

W32_API BOOL W32_PathNamesOpenFileA(HANDLE file, LPCSTR path) {
  if (path == nullptr) return FALSE;
  BY_HANDLE_FILE_INFORMATION held;
  if (!GetFileInformationByHandle(file, &held)) return FALSE;
  HANDLE at_path = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (at_path == INVALID_HANDLE_VALUE) return FALSE;
  BY_HANDLE_FILE_INFORMATION named;
  const BOOL looked = GetFileInformationByHandle(at_path, &named);
  CloseHandle(at_path);
  return looked && held.dwVolumeSerialNumber == named.dwVolumeSerialNumber &&
                 held.nFileIndexHigh == named.nFileIndexHigh &&
                 held.nFileIndexLow == named.nFileIndexLow
             ? TRUE
             : FALSE;
}

}  // extern "C"
