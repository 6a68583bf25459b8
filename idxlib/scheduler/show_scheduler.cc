// IDXUTIL_ShowScheduler: the scheduler switch, the value "Show Scheduler" of
// the Indexing key. The library only reads it, and creates it switched off
// when it is missing or unreadable; nothing here turns it on.
#include "core/library_entry.h"
#include "core/resource_text.h"
#include "definitions/indexing_key.h"
#include "idxlib/idxlib_c.h"
#include "resources/string_ids.h"
#include "win32/win32.h"

extern "C" int IDXUTIL_ShowScheduler(void) {
  HINSTANCE instance = idxlib::ModuleInstance();
  if (instance == nullptr) return 0;
  HKEY key = idxlib::Reg_OpenIndexingKey(instance, nullptr, nullptr, nullptr);
  if (key == nullptr) return 0;
  const CSTRING name = idxlib::LoadResourceText(instance, idxlib::kIdsValueShowScheduler);
  // The value is taken as raw bytes, whatever its type: a short text whose
  // first byte is not 0 counts as on. Data longer than 4 bytes does not fit
  // and is replaced by the switch turned off.
  DWORD number = 0;
  DWORD size = sizeof(number);
  if (RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&number), &size) !=
      ERROR_SUCCESS) {
    number = 0;
    RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number),
                   sizeof(number));
  }
  idxlib::Reg_CloseIndexingKey(key);
  return number != 0 ? 1 : 0;
}
