// Time-of-day formatting: the locale's form and the caller's picture, the
// flags on both, buffer sizes, and times that are no time of day.

#include <locale.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "test_support.h"
#include "win32/errors.h"
#include "win32/time.h"

// The C library keeps the folder list of each locale loaded from a LOCPATH
// folder for good; the leak checker is told so.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() { return "leak:__argz_add_sep\n"; }

namespace {

SYSTEMTIME TimeOfDay(WORD hour, WORD minute, WORD second) {
  SYSTEMTIME time = {};
  time.wHour = hour;
  time.wMinute = minute;
  time.wSecond = second;
  return time;
}

// The formatted text, or "<fail N>" with the error code.
std::string Format(DWORD flags, const SYSTEMTIME& time, const char* picture = nullptr) {
  char buffer[64];
  SetLastError(0);
  int written = GetTimeFormatA(LOCALE_USER_DEFAULT, flags, &time, picture, buffer, sizeof buffer);
  if (written == 0) return "<fail " + std::to_string(GetLastError()) + ">";
  EXPECT_EQ(static_cast<size_t>(written), std::strlen(buffer) + 1);
  return buffer;
}

using idxlib_testing::ScopedEnv;

class TimeFormat : public ::testing::Test {
 protected:
  TimeFormat() : all_("LC_ALL", "C") {}
  ScopedEnv all_;
};

TEST_F(TimeFormat, LocaleFormInTheCLocale) {
  const SYSTEMTIME afternoon = TimeOfDay(13, 5, 9);
  EXPECT_EQ(Format(0, afternoon), "13:05:09");
  EXPECT_EQ(Format(TIME_NOSECONDS, afternoon), "13:05");
  EXPECT_EQ(Format(TIME_NOMINUTESORSECONDS, afternoon), "13");
  EXPECT_EQ(Format(TIME_NOTIMEMARKER | TIME_FORCE24HOURFORMAT, afternoon), "13:05:09");
  EXPECT_EQ(Format(0, TimeOfDay(0, 0, 0)), "00:00:00");
  EXPECT_EQ(Format(0, TimeOfDay(23, 59, 59)), "23:59:59");
}

TEST_F(TimeFormat, NoTimeOfDay) {
  const SYSTEMTIME bad[] = {TimeOfDay(24, 0, 0), TimeOfDay(25, 1, 1), TimeOfDay(0, 60, 0),
                            TimeOfDay(0, 0, 60), TimeOfDay(65535, 0, 0)};
  const std::string invalid = "<fail " + std::to_string(ERROR_INVALID_PARAMETER) + ">";
  for (const SYSTEMTIME& time : bad) {
    EXPECT_EQ(Format(TIME_NOTIMEMARKER | TIME_FORCE24HOURFORMAT, time), invalid) << time.wHour;
    EXPECT_EQ(Format(0, time, "HH:mm:ss"), invalid) << time.wHour;
  }
}

TEST_F(TimeFormat, Pictures) {
  struct Case {
    const char* picture;
    DWORD flags;
    SYSTEMTIME time;
    const char* text;
  };
  const Case cases[] = {
      {"h:mm:ss tt", 0, TimeOfDay(13, 5, 9), "1:05:09 PM"},
      {"hh:mm:ss tt", 0, TimeOfDay(0, 0, 0), "12:00:00 AM"},
      {"h:m:s t", 0, TimeOfDay(9, 5, 3), "9:5:3 A"},
      {"HHH:mmm", 0, TimeOfDay(7, 8, 0), "07:08"},  // runs past two count as two
      {"hh 'o''clock' t", 0, TimeOfDay(13, 0, 0), "01 o'clock P"},
      {"'h' H", 0, TimeOfDay(4, 0, 0), "h 4"},
      {"h:mm tt", TIME_NOTIMEMARKER, TimeOfDay(13, 5, 0), "1:05"},
      {"tt h:mm", TIME_NOTIMEMARKER, TimeOfDay(13, 5, 0), "1:05"},
      {"hh:mm tt", TIME_FORCE24HOURFORMAT, TimeOfDay(13, 5, 0), "13:05 PM"},
      {"h:mm:ss tt", TIME_NOSECONDS, TimeOfDay(13, 5, 9), "1:05 PM"},
      {"h:mm:ss tt", TIME_NOMINUTESORSECONDS | TIME_NOTIMEMARKER, TimeOfDay(13, 5, 9), "1"},
      {"", 0, TimeOfDay(1, 2, 3), ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Format(c.flags, c.time, c.picture), c.text) << c.picture;
}

TEST_F(TimeFormat, BufferSizes) {
  const SYSTEMTIME time = TimeOfDay(13, 5, 9);
  char buffer[16] = "untouched";
  EXPECT_EQ(GetTimeFormatA(LOCALE_USER_DEFAULT, 0, &time, nullptr, nullptr, 0), 9);
  EXPECT_EQ(GetTimeFormatA(LOCALE_USER_DEFAULT, 0, &time, nullptr, buffer, 8), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(GetTimeFormatA(LOCALE_USER_DEFAULT, 0, &time, nullptr, buffer, 9), 9);
  EXPECT_STREQ(buffer, "13:05:09");
  EXPECT_EQ(GetTimeFormatA(LOCALE_USER_DEFAULT, 0, &time, nullptr, nullptr, 9), 0);
  EXPECT_EQ(GetTimeFormatA(LOCALE_USER_DEFAULT, 0, &time, nullptr, buffer, -1), 0);
  EXPECT_EQ(GetTimeFormatA(LOCALE_USER_DEFAULT, 0x100, &time, nullptr, buffer, 16), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FLAGS));
  // Null time: now, which is always a time of day.
  EXPECT_EQ(GetTimeFormatA(LOCALE_USER_DEFAULT, 0, nullptr, nullptr, buffer, 16), 9);
}

TEST_F(TimeFormat, TwentyFourHourLocalesAndMissingOnes) {
  // C.utf8 writes its form as %T; a locale this system lacks gives C's.
  for (const char* name : {"POSIX", "C.utf8", "C.UTF-8", "xx_NOWHERE.UTF-8"}) {
    ScopedEnv all("LC_ALL", name);
    EXPECT_EQ(Format(0, TimeOfDay(13, 5, 9)), "13:05:09") << name;
    EXPECT_EQ(Format(TIME_NOSECONDS, TimeOfDay(13, 5, 9)), "13:05") << name;
  }
}

// A 12-hour locale: an installed one, else one compiled for this test.
// Skipped where neither is possible.
TEST_F(TimeFormat, TwelveHourLocale) {
  std::optional<idxlib_testing::TempFolder> compiled;
  std::string folder;
  locale_t installed = newlocale(LC_TIME_MASK, "en_US.UTF-8", static_cast<locale_t>(0));
  if (installed) {
    freelocale(installed);
  } else {
    compiled.emplace("time_test");
    folder = compiled->path();
    ASSERT_FALSE(folder.empty());
    std::string command = "localedef -i en_US -f UTF-8 '" + folder + "/en_US.UTF-8' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0 || !std::filesystem::exists(folder + "/en_US.UTF-8")) {
      GTEST_SKIP() << "no 12-hour locale here";
    }
  }
  {
    ScopedEnv path("LOCPATH", folder);
    ScopedEnv all("LC_ALL", "en_US.UTF-8");
    const SYSTEMTIME afternoon = TimeOfDay(13, 5, 9);
    EXPECT_EQ(Format(0, afternoon), "01:05:09 PM");
    EXPECT_EQ(Format(0, TimeOfDay(0, 30, 0)), "12:30:00 AM");
    EXPECT_EQ(Format(TIME_NOTIMEMARKER, afternoon), "01:05:09");
    EXPECT_EQ(Format(TIME_FORCE24HOURFORMAT, afternoon), "13:05:09 PM");
    // The progress dialog's form of an elapsed time.
    EXPECT_EQ(Format(TIME_NOTIMEMARKER | TIME_FORCE24HOURFORMAT, TimeOfDay(1, 2, 5)), "01:02:05");
    EXPECT_EQ(Format(TIME_NOSECONDS, afternoon), "01:05 PM");
    {
      // LC_TIME decides over LANG once LC_ALL is empty.
      ScopedEnv none("LC_ALL", "");
      ScopedEnv time("LC_TIME", "C");
      ScopedEnv lang("LANG", "en_US.UTF-8");
      EXPECT_EQ(Format(0, afternoon), "13:05:09");
    }
    {
      ScopedEnv none("LC_ALL", "");
      ScopedEnv time("LC_TIME", "en_US.UTF-8");
      EXPECT_EQ(Format(0, afternoon), "01:05:09 PM");
    }
    // The process locale is left alone.
    EXPECT_STREQ(setlocale(LC_TIME, nullptr), "C");
  }
}

TEST(LocalTime, FieldsInRange) {
  SYSTEMTIME now;
  GetLocalTime(&now);
  EXPECT_GE(now.wYear, 2020);
  EXPECT_GE(now.wMonth, 1);
  EXPECT_LE(now.wMonth, 12);
  EXPECT_GE(now.wDay, 1);
  EXPECT_LE(now.wDay, 31);
  EXPECT_LE(now.wDayOfWeek, 6);
  EXPECT_LT(now.wHour, 24);
  EXPECT_LT(now.wMinute, 60);
  EXPECT_LT(now.wSecond, 60);
  EXPECT_LT(now.wMilliseconds, 1000);
  GetLocalTime(nullptr);  // no crash
}

}  // namespace
