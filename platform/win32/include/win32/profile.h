/* Private profile (INI) reading with the Windows rules: section and key
 * names without regard to case, blanks around a value trimmed, one pair of
 * enclosing quotes removed, defaults for a missing file, section or key. */
#ifndef WIN32_PROFILE_H_
#define WIN32_PROFILE_H_

#include "win32/types.h"

W32_BEGIN_DECLS

/* Copies the value of key in section of file into buffer (size characters,
 * null included), cut to size - 1 characters; default_value (null reads as
 * "") when the file, section or key is missing. Returns the number of
 * characters copied, without the null. */
W32_API DWORD WINAPI GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR default_value,
                                              LPSTR buffer, DWORD size, LPCSTR file);

/* The value read as leading decimal digits with an optional sign; 0 when
 * there are none, default_value when the file, section or key is missing. */
W32_API UINT WINAPI GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT default_value,
                                          LPCSTR file);

W32_END_DECLS

#endif /* WIN32_PROFILE_H_ */
