/* Local time and its formatting by the user's locale (taken from the
 * environment with newlocale, never by changing the process locale).
 * Thread-safe, provided no thread changes the environment meanwhile. */
#ifndef WIN32_TIME_H_
#define WIN32_TIME_H_

#include "win32/types.h"

#define LOCALE_USER_DEFAULT 0x0400
#define LOCALE_SYSTEM_DEFAULT 0x0800
#define TIME_NOMINUTESORSECONDS 0x00000001
#define TIME_NOSECONDS 0x00000002
#define TIME_NOTIMEMARKER 0x00000004
#define TIME_FORCE24HOURFORMAT 0x00000008

W32_BEGIN_DECLS

W32_API void WINAPI GetLocalTime(LPSYSTEMTIME time);

/* Formats time (null: now) as a time of day in the locale's form, or by
 * format when not null (h, hh, H, HH, m, mm, s, ss, t, tt, 'literal').
 * Returns the characters written with the null, or with size 0 the size
 * needed; 0 on failure, also for a time that is no time of day (an hour of
 * 24 or more, a minute or second of 60 or more). */
W32_API int WINAPI GetTimeFormatA(LCID locale, DWORD flags, const SYSTEMTIME* time, LPCSTR format,
                                  LPSTR buffer, int size);

W32_END_DECLS

#endif /* WIN32_TIME_H_ */
