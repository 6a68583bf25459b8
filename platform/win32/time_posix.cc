// Local time and time-of-day formatting. The user's locale comes from the
// environment (LC_ALL, LC_TIME, LANG) through newlocale, never by changing
// the process locale, which would be visible to every thread and module.
// The locale's own format (a strftime text) is first turned into the
// picture form that callers may also pass (h, hh, H, HH, m, mm, s, ss, t,
// tt, 'literal'), so the flags work the same way on both.

#include <langinfo.h>
#include <locale.h>
#include <time.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "win32/errors.h"
#include "win32/time.h"

namespace {

constexpr DWORD kKnownFlags =
    TIME_NOMINUTESORSECONDS | TIME_NOSECONDS | TIME_NOTIMEMARKER | TIME_FORCE24HOURFORMAT;

enum class Field { kLiteral, kHour12, kHour24, kMinute, kSecond, kMarker };

struct Element {
  Field field;
  int width;          // 1 or 2 digits, or for the marker 1 or 2 (first letter / all)
  std::string text;   // kLiteral only
};

struct LocaleTexts {
  std::string format;  // strftime form of the time of day
  std::string am;
  std::string pm;
};

// The user's time format and day-half markers. An environment that names a
// locale this system lacks gives the "C" locale's, as the process locale
// would be left on such a name.
LocaleTexts ReadLocaleTexts() {
  LocaleTexts texts;
  locale_t user = newlocale(LC_TIME_MASK, "", static_cast<locale_t>(0));
  if (!user) user = newlocale(LC_TIME_MASK, "C", static_cast<locale_t>(0));
  if (!user) {
    texts.format = "%H:%M:%S";
    texts.am = "AM";
    texts.pm = "PM";
    return texts;
  }
  texts.format = nl_langinfo_l(T_FMT, user);
  std::string ampm = nl_langinfo_l(T_FMT_AMPM, user);
  texts.am = nl_langinfo_l(AM_STR, user);
  texts.pm = nl_langinfo_l(PM_STR, user);
  freelocale(user);
  if (texts.format.empty()) texts.format = ampm.empty() ? "%H:%M:%S" : ampm;
  // %r is the locale's 12-hour form; spell it out so its fields are seen.
  std::string expanded;
  for (size_t i = 0; i < texts.format.size(); ++i) {
    if (texts.format[i] == '%' && i + 1 < texts.format.size() && texts.format[i + 1] == 'r') {
      expanded += ampm.empty() ? "%I:%M:%S %p" : ampm;
      ++i;
    } else {
      expanded += texts.format[i];
    }
  }
  texts.format = expanded;
  return texts;
}

// The environment's locale settings, which decide what newlocale gives.
std::string LocaleEnvironment() {
  std::string key;
  for (const char* name : {"LC_ALL", "LC_TIME", "LANG", "LOCPATH"}) {
    const char* value = std::getenv(name);
    key += value ? value : "\x01";  // unset differs from empty
    key += '\0';
  }
  return key;
}

// The texts are read again only when the environment changes: loading a
// locale costs file reads, and the C library keeps some memory for each
// load from a LOCPATH folder.
LocaleTexts LoadLocaleTexts() {
  static std::mutex mutex;
  static std::string* cached_key = nullptr;
  static LocaleTexts* cached = nullptr;
  std::string key = LocaleEnvironment();
  std::lock_guard<std::mutex> lock(mutex);
  if (!cached || *cached_key != key) {
    LocaleTexts texts = ReadLocaleTexts();
    if (!cached) {
      // Kept for the life of the process, past static destruction.
      cached = new LocaleTexts;
      cached_key = new std::string;
    }
    *cached = texts;
    *cached_key = key;
  }
  return *cached;
}

void AddLiteral(std::vector<Element>* elements, const std::string& text) {
  if (text.empty()) return;
  if (!elements->empty() && elements->back().field == Field::kLiteral) {
    elements->back().text += text;
  } else {
    elements->push_back({Field::kLiteral, 0, text});
  }
}

// strftime conversions of a time of day; date and zone conversions have no
// place in a time of day and are left out.
void ParseStrftime(const std::string& format, std::vector<Element>* elements) {
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') {
      AddLiteral(elements, std::string(1, format[i]));
      continue;
    }
    ++i;
    bool unpadded = false;
    while (i < format.size() && std::strchr("-_0^#EO", format[i])) {
      if (format[i] == '-') unpadded = true;
      ++i;
    }
    if (i >= format.size()) break;
    const int width = unpadded ? 1 : 2;
    switch (format[i]) {
      case 'H': elements->push_back({Field::kHour24, width, ""}); break;
      case 'k': elements->push_back({Field::kHour24, 1, ""}); break;
      case 'I': elements->push_back({Field::kHour12, width, ""}); break;
      case 'l': elements->push_back({Field::kHour12, 1, ""}); break;
      case 'M': elements->push_back({Field::kMinute, width, ""}); break;
      case 'S': elements->push_back({Field::kSecond, width, ""}); break;
      case 'p':
      case 'P': elements->push_back({Field::kMarker, 2, ""}); break;
      case 'R': ParseStrftime("%H:%M", elements); break;
      case 'T': ParseStrftime("%H:%M:%S", elements); break;
      case '%': AddLiteral(elements, "%"); break;
      case 'n': AddLiteral(elements, "\n"); break;
      case 't': AddLiteral(elements, "\t"); break;
      default: break;
    }
  }
}

// A caller's picture. Runs of a field letter longer than two count as two;
// text in single quotes is literal, and '' inside it is one quote.
void ParsePicture(const char* picture, std::vector<Element>* elements) {
  for (const char* p = picture; *p;) {
    char c = *p;
    if (c == '\'') {
      std::string literal;
      for (++p; *p; ++p) {
        if (*p == '\'') {
          if (p[1] != '\'') {
            ++p;
            break;
          }
          ++p;
        }
        literal += *p;
      }
      AddLiteral(elements, literal);
      continue;
    }
    Field field;
    switch (c) {
      case 'h': field = Field::kHour12; break;
      case 'H': field = Field::kHour24; break;
      case 'm': field = Field::kMinute; break;
      case 's': field = Field::kSecond; break;
      case 't': field = Field::kMarker; break;
      default:
        AddLiteral(elements, std::string(1, c));
        ++p;
        continue;
    }
    int run = 0;
    while (*p == c) {
      ++run;
      ++p;
    }
    elements->push_back({field, run >= 2 ? 2 : 1, ""});
  }
}

bool Dropped(const Element& element, DWORD flags) {
  switch (element.field) {
    case Field::kMinute: return (flags & TIME_NOMINUTESORSECONDS) != 0;
    case Field::kSecond: return (flags & (TIME_NOMINUTESORSECONDS | TIME_NOSECONDS)) != 0;
    case Field::kMarker: return (flags & TIME_NOTIMEMARKER) != 0;
    default: return false;
  }
}

// Applies the flags: a dropped field takes the separator before it with it
// (or, when it leads, the one after it), so "h:mm:ss tt" without seconds
// and marker reads "h:mm". Forcing 24 hours turns 12-hour fields to 24.
std::vector<Element> ApplyFlags(const std::vector<Element>& elements, DWORD flags) {
  std::vector<Element> kept;
  bool field_kept = false;
  bool drop_next_literal = false;
  for (const Element& element : elements) {
    if (element.field == Field::kLiteral) {
      if (!drop_next_literal) kept.push_back(element);
      drop_next_literal = false;
      continue;
    }
    drop_next_literal = false;
    if (Dropped(element, flags)) {
      if (field_kept && kept.back().field == Field::kLiteral) {
        kept.pop_back();
      } else if (!field_kept) {
        drop_next_literal = true;
      }
      continue;
    }
    Element copy = element;
    if (copy.field == Field::kHour12 && (flags & TIME_FORCE24HOURFORMAT)) copy.field = Field::kHour24;
    kept.push_back(copy);
    field_kept = true;
  }
  return kept;
}

void AppendNumber(std::string* out, unsigned value, int width) {
  char digits[8];
  std::snprintf(digits, sizeof digits, width >= 2 ? "%02u" : "%u", value);
  *out += digits;
}

std::string Render(const std::vector<Element>& elements, const SYSTEMTIME& time,
                   const LocaleTexts& texts) {
  std::string out;
  const unsigned hour12 = time.wHour % 12 == 0 ? 12 : time.wHour % 12;
  const std::string& marker = time.wHour < 12 ? texts.am : texts.pm;
  for (const Element& element : elements) {
    switch (element.field) {
      case Field::kLiteral: out += element.text; break;
      case Field::kHour12: AppendNumber(&out, hour12, element.width); break;
      case Field::kHour24: AppendNumber(&out, time.wHour, element.width); break;
      case Field::kMinute: AppendNumber(&out, time.wMinute, element.width); break;
      case Field::kSecond: AppendNumber(&out, time.wSecond, element.width); break;
      case Field::kMarker:
        // One letter of a marker that is a multibyte character would cut it;
        // the markers of the locales here are ASCII or used whole.
        out += element.width >= 2 ? marker : marker.substr(0, 1);
        break;
    }
  }
  return out;
}

int Fail(DWORD error) {
  SetLastError(error);
  return 0;
}

}  // namespace

extern "C" {

W32_API void WINAPI GetLocalTime(LPSYSTEMTIME time) {
  if (!time) return;
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  tm local;
  if (!localtime_r(&now.tv_sec, &local)) {
    std::memset(time, 0, sizeof *time);
    return;
  }
  time->wYear = static_cast<WORD>(local.tm_year + 1900);
  time->wMonth = static_cast<WORD>(local.tm_mon + 1);
  time->wDayOfWeek = static_cast<WORD>(local.tm_wday);
  time->wDay = static_cast<WORD>(local.tm_mday);
  time->wHour = static_cast<WORD>(local.tm_hour);
  time->wMinute = static_cast<WORD>(local.tm_min);
  // A leap second reads as the last second of its minute.
  time->wSecond = static_cast<WORD>(local.tm_sec > 59 ? 59 : local.tm_sec);
  time->wMilliseconds = static_cast<WORD>(now.tv_nsec / 1000000);
}

W32_API int WINAPI GetTimeFormatA(LCID locale, DWORD flags, const SYSTEMTIME* time, LPCSTR format,
                                  LPSTR buffer, int size) {
  // Only the user's locale exists here; the system default is the same.
  if (locale != LOCALE_USER_DEFAULT && locale != LOCALE_SYSTEM_DEFAULT && locale != 0) {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  if (flags & ~kKnownFlags) return Fail(ERROR_INVALID_FLAGS);
  if (size < 0 || (size > 0 && !buffer)) return Fail(ERROR_INVALID_PARAMETER);
  SYSTEMTIME now;
  if (!time) {
    GetLocalTime(&now);
    time = &now;
  }
  if (time->wHour >= 24 || time->wMinute >= 60 || time->wSecond >= 60) {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  std::string text;
  try {
    const LocaleTexts texts = LoadLocaleTexts();
    std::vector<Element> elements;
    if (format) {
      ParsePicture(format, &elements);
    } else {
      ParseStrftime(texts.format, &elements);
    }
    text = Render(ApplyFlags(elements, flags), *time, texts);
  } catch (const std::bad_alloc&) {
    return Fail(ERROR_NOT_ENOUGH_MEMORY);
  }
  const size_t needed = text.size() + 1;
  if (needed > static_cast<size_t>(INT32_MAX)) return Fail(ERROR_INSUFFICIENT_BUFFER);
  if (size == 0) return static_cast<int>(needed);
  if (needed > static_cast<size_t>(size)) return Fail(ERROR_INSUFFICIENT_BUFFER);
  std::memcpy(buffer, text.c_str(), needed);
  return static_cast<int>(needed);
}

}  // extern "C"
