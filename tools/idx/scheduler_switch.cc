/*
 * Creates the Indexing key where it is missing and stores the switch in it; the key is closed
 * whether or not the write succeeds, and a failure of either step gives the same false.
 */
#include "scheduler_switch.h"

#include "baseutil/util.h"
#include "win32/errors.h"
#include "win32/registry.h"

namespace idx {

bool SetSchedulerSwitch(bool on) {
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, BASEUTIL_BASE_MACHINE_KEY "\\Indexing", 0, nullptr,
                      REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key,
                      nullptr) != ERROR_SUCCESS) {
    return false;
  }
  const DWORD value = on ? 1 : 0;
  const bool written =
      RegSetValueExA(key, "Show Scheduler", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                     sizeof(value)) == ERROR_SUCCESS;
  RegCloseKey(key);
  return written;
}

}  // namespace idx
