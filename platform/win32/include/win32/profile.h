/* Private profile (INI) reading with the Windows rules: section and key
 * names without regard to case, blanks around a value trimmed, one pair of
 * enclosing quotes removed, defaults for a missing file, section or key. */
#ifndef WIN32_PROFILE_H_
#define WIN32_PROFILE_H_

#include "win32/profile_reads.h"
#include "win32/types.h"

W32_BEGIN_DECLS

/* Copies the value of key in section of file into buffer (size characters,
 * null included), cut to size - 1 characters; default_value (null reads as
 * "", its trailing blanks dropped) when the file, section or key is missing.
 * Returns the number of characters copied, without the null. A null section
 * lists the file's section names, a null key the section's key names (each
 * once, in the order and spelling of its first occurrence): each name
 * null-terminated, the list ending in an extra null; a list that does
 * not fit is cut to size - 2 characters, closed with two nulls, and size - 2
 * returned. A null buffer or size 0 returns 0. A file that is not a regular
 * file reads as missing. A file that cannot be read sets the last error
 * (ERROR_FILE_NOT_FOUND or ERROR_PATH_NOT_FOUND when it is not there, another
 * code when it is there but unreadable); a file that was read leaves the last
 * error as it was, so that a caller who clears it first can tell a missing
 * value from a failed read. */
W32_API DWORD WINAPI GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR default_value,
                                              LPSTR buffer, DWORD size, LPCSTR file);

/* The value read as leading decimal digits with an optional sign (taken
 * modulo 2^32); 0 when there are none, default_value when the file, section
 * or key is missing or section or key is null. Sets the last error as
 * GetPrivateProfileStringA does. */
W32_API UINT WINAPI GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT default_value,
                                          LPCSTR file);

W32_END_DECLS

#endif /* WIN32_PROFILE_H_ */
