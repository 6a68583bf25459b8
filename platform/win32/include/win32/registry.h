/* The registry: HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER trees of keys with
 * typed values, kept on POSIX in one SQLite store shared by every process of
 * the user (the file named by IDXLIB_REGISTRY when set and not empty, else
 * $XDG_CONFIG_HOME/idxlib/registry.db, else ~/.config/idxlib/registry.db).
 * Key and value names compare without regard to ASCII case and keep the
 * spelling they were created with. Each call is one transaction; calls are
 * safe from several threads and processes at once. Results are Win32 error
 * codes (LSTATUS).
 * POSIX notes: key paths take '/' as well as '\\' between components (empty
 * components are skipped), so a key name cannot contain '/'. A predefined key
 * reads the environment each time it is used; an open key stays with the
 * store it was opened in. Access rights (REGSAM) are not enforced. A closed
 * or unknown HKEY gives ERROR_INVALID_HANDLE, a key deleted behind an open
 * HKEY ERROR_KEY_DELETED; a damaged or unusable store ERROR_REGISTRY_CORRUPT,
 * ERROR_ACCESS_DENIED or ERROR_REGISTRY_IO_FAILED. */
#ifndef WIN32_REGISTRY_H_
#define WIN32_REGISTRY_H_

#include "win32/registry_reads.h"
#include "win32/registry_values.h"
#include "win32/types.h"

#define HKEY_CLASSES_ROOT ((HKEY)(ULONG_PTR)((LONG)0x80000000))
#define HKEY_CURRENT_USER ((HKEY)(ULONG_PTR)((LONG)0x80000001))
#define HKEY_LOCAL_MACHINE ((HKEY)(ULONG_PTR)((LONG)0x80000002))

#define REG_NONE 0
#define REG_SZ 1
#define REG_EXPAND_SZ 2
#define REG_BINARY 3
#define REG_DWORD 4

#define KEY_QUERY_VALUE 0x0001
#define KEY_SET_VALUE 0x0002
#define KEY_CREATE_SUB_KEY 0x0004
#define KEY_ENUMERATE_SUB_KEYS 0x0008
#define KEY_NOTIFY 0x0010
#define KEY_READ 0x20019
#define KEY_WRITE 0x20006
#define KEY_ALL_ACCESS 0xF003F

#define REG_OPTION_NON_VOLATILE 0x0000
#define REG_CREATED_NEW_KEY 0x0001
#define REG_OPENED_EXISTING_KEY 0x0002

W32_BEGIN_DECLS

/* Opens sub_key below key, creating every missing level. *result receives a
 * key that the caller closes with RegCloseKey; *disposition (may be null)
 * tells whether the last level was created. An empty or null sub_key opens
 * key itself anew. */
W32_API LSTATUS WINAPI RegCreateKeyExA(HKEY key, LPCSTR sub_key, DWORD reserved, LPSTR key_class,
                                       DWORD options, REGSAM desired, LPSECURITY_ATTRIBUTES security,
                                       PHKEY result, LPDWORD disposition);

/* Opens an existing sub_key below key; ERROR_FILE_NOT_FOUND when missing. */
W32_API LSTATUS WINAPI RegOpenKeyExA(HKEY key, LPCSTR sub_key, DWORD options, REGSAM desired,
                                     PHKEY result);

/* Releases a key from RegCreateKeyExA or RegOpenKeyExA. Predefined keys
 * close without effect. */
W32_API LSTATUS WINAPI RegCloseKey(HKEY key);

/* Reads the value `name` (null or "" for the key's default value). type and
 * data may be null. With data null, *data_size receives the size. When
 * *data_size is too small, ERROR_MORE_DATA and *data_size the needed size;
 * data is then unchanged. ERROR_FILE_NOT_FOUND for a missing value. */
W32_API LSTATUS WINAPI RegQueryValueExA(HKEY key, LPCSTR name, LPDWORD reserved, LPDWORD type,
                                        LPBYTE data, LPDWORD data_size);

/* Stores the value `name` with the given type and bytes exactly as given
 * (a REG_SZ caller includes the terminating null in data_size). */
W32_API LSTATUS WINAPI RegSetValueExA(HKEY key, LPCSTR name, DWORD reserved, DWORD type,
                                      const BYTE* data, DWORD data_size);

/* Deletes the value `name` of key. */
W32_API LSTATUS WINAPI RegDeleteValueA(HKEY key, LPCSTR name);

/* Name of the sub-key at position index, the sub-keys sorted without regard
 * to case (ASCII letters compared as lower case, other bytes by value).
 * ERROR_NO_MORE_ITEMS past the end; ERROR_MORE_DATA when the name and its
 * null do not fit name_size (name is then unchanged). */
W32_API LSTATUS WINAPI RegEnumKeyA(HKEY key, DWORD index, LPSTR name, DWORD name_size);

/* Deletes sub_key of key with its values (key itself for ""). Refused
 * (ERROR_ACCESS_DENIED) while it has sub-keys of its own, and for the
 * predefined keys. */
W32_API LSTATUS WINAPI RegDeleteKeyA(HKEY key, LPCSTR sub_key);

W32_END_DECLS

#endif /* WIN32_REGISTRY_H_ */
