// CSTRING::GetWindowTextA: a window's text into the string, read whole.

#include "baseutil/cstring.h"
#include "win32/window.h"

int CSTRING::GetWindowTextA(HWND window) {
  if (IsWindow(window)) {
    int length = ::GetWindowTextLengthA(window);
    // The text can change between the length query and the read (the
    // window's procedure answers both); a few rounds settle it.
    for (int round = 0; round < 8 && length >= 0 && length < 0x3FFFFFFF; ++round) {
      // One character more than the length: a read that fills it was cut.
      const unsigned int room = static_cast<unsigned int>(length) + 1;
      if (GetBufLen(room) == 0) break;
      char* buffer = *this;
      const int copied = ::GetWindowTextA(window, buffer, static_cast<int>(room) + 1);
      if (copied == 0 && !IsWindow(window)) break;
      if (static_cast<unsigned int>(copied) < room) {
        buffer[copied] = '\0';
        return 1;
      }
      length = copied * 2;
    }
  }
  *this = "";
  return 0;
}
