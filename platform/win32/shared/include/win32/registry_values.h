/* The layer's own registry service: a key and its values written in one
 * call, for callers that must never leave a key with only some of them
 * (libidxwin32, idxwin32.dll). Usable from C. */
#ifndef WIN32_REGISTRY_VALUES_H_
#define WIN32_REGISTRY_VALUES_H_

#include "win32/types.h"

W32_BEGIN_DECLS

/* One value for W32_RegSetKeyValuesA: stored as RegSetValueExA stores it. */
typedef struct W32_REGVALUEA {
  LPCSTR name;
  DWORD type;
  const BYTE* data;
  DWORD size;
} W32_REGVALUEA;

/* Creates sub_key below key (every missing level; an empty or null sub_key
 * is key itself) and stores `count` values in it. Values are checked before
 * anything is written. On POSIX the write is one transaction of the store:
 * after a failure, and after a crash at any moment, either the key holds
 * every value or nothing was changed (a key that had to be made is not
 * there). On Windows the values are written one by one: after a failure a
 * key that had to be made is deleted again, and a crash part way may leave
 * the key with some of the values (see the porting notes). */
W32_API LSTATUS WINAPI W32_RegSetKeyValuesA(HKEY key, LPCSTR sub_key, const W32_REGVALUEA* values,
                                            DWORD count);

W32_END_DECLS

#endif /* WIN32_REGISTRY_VALUES_H_ */
