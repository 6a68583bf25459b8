/*
 * Reads a schedule from words, prints it back, and works out when its next job is due. Dates
 * become day numbers counted from 1970-01-01, and a moment is day number times 1440 plus the
 * minute of the day, so that all comparing and adding is plain integer arithmetic. NextDue first
 * asks IsActive, then turns the last stamp into such a minute, and either adds an interval or
 * searches forward day by day. Its result goes to HasCome and DueText together with the minute
 * from Now. The functions here share no state of their own; only Now looks outside, at the
 * environment and the clock.
 */
#include "schedule.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sstream>
#include <vector>

namespace idx {
namespace {

constexpr int kMinutesPerDay = 24 * 60;

const char* const kDayNames[] = {"sunday",   "monday", "tuesday", "wednesday",
                                 "thursday", "friday", "saturday"};

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar.
int64_t DaysFromCivil(int64_t year, int month, int day) {
  // The year is taken to start in March, so that a leap day is its last day; January and February
  // therefore count to the year before.
  year -= month <= 2;
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const int64_t year_of_era = year - era * 400;
  // Day 0 is 1 March. The 153 term gives the days before each month: April is month 1, (153 + 2) /
  // 5 = 31, and May is month 2, (306 + 2) / 5 = 61.
  const int64_t day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  // 400 years always have 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01, so
  // 1970-01-01 itself comes out as 0.
  return era * 146097 + day_of_era - 719468;
}

struct CivilDate {
  int64_t year;
  int month;
  int day;
};

// The inverse of DaysFromCivil, with the same March-based year; the two must keep the same shift
// and era length.
CivilDate CivilFromDays(int64_t days) {
  days += 719468;
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const int64_t day_of_era = days - era * 146097;
  // Takes the leap days out before dividing by 365, so that the last day of a leap year stays in
  // its year: day 146096 gives (146096 - 100 + 4 - 1) / 365 = 399, not 400.
  const int64_t year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const int64_t day_of_year =
      day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const int64_t mp = (5 * day_of_year + 2) / 153;
  const int day = static_cast<int>(day_of_year - (153 * mp + 2) / 5 + 1);
  // mp is 0 for March up to 11 for February; 10 and 11 become months 1 and 2, which belong to the
  // next calendar year, hence the addition below.
  const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  return CivilDate{year_of_era + era * 400 + (month <= 2), month, day};
}

bool IsLeapYear(int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// `month` must be 1 to 12, as it indexes the table unchecked; ValidDate tests the month before it
// calls this.
int DaysInMonth(int64_t year, int month) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// 0 Sunday .. 6 Saturday; 1970-01-01 was a Thursday.
int WeekdayOf(int64_t days) {
  // Day 0 gives 4, Thursday. The remainder of a negative day can be negative: day -5 gives -1,
  // which becomes 6, Saturday.
  const int64_t weekday = (days + 4) % 7;
  return static_cast<int>(weekday < 0 ? weekday + 7 : weekday);
}

// Rounds down where C++ division rounds toward zero, so that minute -1 falls on day -1 and not on
// day 0.
int64_t FloorDiv(int64_t value, int64_t by) {
  return value / by - (value % by != 0 && (value < 0) != (by < 0));
}

// 1601 to 30827 are the years a SYSTEMTIME can hold. An all-zero stamp fails here, which is how a
// job that never ran is told apart.
bool ValidDate(int64_t year, int month, int day) {
  return year >= 1601 && year <= 30827 && month >= 1 && month <= 12 && day >= 1 &&
         day <= DaysInMonth(year, month);
}

bool TimeOfDayInRange(const SYSTEMTIME& time) { return time.wHour < 24 && time.wMinute < 60; }

int TimeOfDay(const SYSTEMTIME& time) { return time.wHour * 60 + time.wMinute; }

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// A whole decimal number in [low, high]; false for anything else.
bool ReadNumber(const std::string& text, long low, long high, long* value) {
  // Nine digits fit a 32-bit long, so strtol below cannot overflow. A sign or a space is refused
  // by the digit test.
  if (text.empty() || text.size() > 9) return false;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  *value = std::strtol(text.c_str(), nullptr, 10);
  // *value is already written when the range test fails; callers must go by the result.
  return *value >= low && *value <= high;
}

// "HH:MM" (H or HH) into hour and minute.
bool ReadClock(const std::string& text, SYSTEMTIME* time) {
  const size_t colon = text.find(':');
  long hour = 0, minute = 0;
  // What follows the colon must be exactly two digits: "7:05" has 4 - 1 = 3 characters from the
  // colon on and passes, "12:5" has 2 and fails.
  if (colon == std::string::npos || colon == 0 || colon > 2 || text.size() - colon != 3 ||
      !ReadNumber(text.substr(0, colon), 0, 23, &hour) ||
      !ReadNumber(text.substr(colon + 1), 0, 59, &minute)) {
    return false;
  }
  // Only hour and minute are set, so a weekday that ParseSchedule stored in the same record before
  // stays.
  time->wHour = static_cast<WORD>(hour);
  time->wMinute = static_cast<WORD>(minute);
  return true;
}

bool ReadDayName(const std::string& text, WORD* weekday) {
  for (WORD day = 0; day < 7; ++day) {
    const std::string name = kDayNames[day];
    // Takes the full name or its first three letters and nothing between, so "tues" is refused.
    // The text must already be in lower case.
    if (text == name || text == name.substr(0, 3)) {
      *weekday = day;
      return true;
    }
  }
  return false;
}

std::string ClockText(const SYSTEMTIME& time) {
  char text[16];
  std::snprintf(text, sizeof(text), "%02u:%02u", static_cast<unsigned>(time.wHour),
                static_cast<unsigned>(time.wMinute));
  return text;
}

// The first minute after `last` that falls on a day that `fits` accepts, at
// `time_of_day`, looking at most `horizon` days ahead.
template <typename DayTest>
Due FirstFittingAfter(LocalMinute last, int time_of_day, int horizon, DayTest fits) {
  // The search starts on the day of `last` itself, so a time still to come on that day counts; `at
  // > last` is strict, so a job that ran in its due minute is not due again in it.
  const int64_t first_day = FloorDiv(last, kMinutesPerDay);
  for (int64_t day = first_day; day <= first_day + horizon; ++day) {
    const LocalMinute at = day * kMinutesPerDay + time_of_day;
    if (at > last && fits(day)) return Due{Due::kAt, at};
  }
  return Due{Due::kNever, 0};
}

}  // namespace

bool ParseSchedule(const std::string& text, IDXSCHEDULE* schedule, std::string* error) {
  std::vector<std::string> words;
  std::istringstream stream(Lower(text));
  for (std::string word; stream >> word;) {
    // Dropping "at" first lets the word counts below serve both spellings: "weekly sat at 23:59"
    // is three words like "weekly sat 23:59".
    if (word != "at") words.push_back(word);
  }
  // Filled apart from *schedule, which is assigned only once the whole text has been read, so a
  // refused text leaves the caller's record as it was.
  IDXSCHEDULE parsed = {};
  parsed.Interval = 1;
  const char* form =
      "a schedule is 'off', 'daily HH:MM', 'every N days HH:MM', 'weekly DAY HH:MM' or "
      "'monthly D HH:MM'";
  bool ok = false;
  long number = 0;
  if (words.size() == 1 && words[0] == "off") {
    parsed.Mode = kScheduleOff;
    parsed.Interval = 0;
    ok = true;
  } else if (words.size() == 2 && words[0] == "daily") {
    parsed.Mode = kScheduleEveryDays;
    ok = ReadClock(words[1], &parsed.Time);
  } else if (words.size() == 4 && words[0] == "every" &&
             (words[2] == "days" || words[2] == "day")) {
    parsed.Mode = kScheduleEveryDays;
    ok = ReadNumber(words[1], 1, kMaxIntervalDays, &number) && ReadClock(words[3], &parsed.Time);
    parsed.Interval = static_cast<int>(number);
    // The time reads well, so the count must be what failed, and the message can name its range
    // instead of listing the forms.
    if (!ok && ReadClock(words[3], &parsed.Time)) {
      *error = "the days of 'every N days' are 1 to " + std::to_string(kMaxIntervalDays);
      return false;
    }
  } else if (words.size() == 3 && words[0] == "weekly") {
    parsed.Mode = kScheduleWeekly;
    ok = ReadDayName(words[1], &parsed.Time.wDayOfWeek) && ReadClock(words[2], &parsed.Time);
  } else if (words.size() == 3 && words[0] == "monthly") {
    parsed.Mode = kScheduleMonthly;
    ok = ReadNumber(words[1], 1, 31, &number) && ReadClock(words[2], &parsed.Time);
    parsed.Time.wDay = static_cast<WORD>(number);
  }
  if (!ok) {
    *error = std::string(form) + " (a day is sun .. sat, a time 00:00 to 23:59)";
    return false;
  }
  *schedule = parsed;
  return true;
}

// The gate for ScheduleWords and NextDue: past it the weekday is a valid index into kDayNames, and
// a mode that is neither 1 nor 2 must be monthly, which their default cases rely on.
bool IsActive(const IDXSCHEDULE& schedule) {
  if (!TimeOfDayInRange(schedule.Time)) return false;
  switch (schedule.Mode) {
    case kScheduleEveryDays: return true;
    case kScheduleWeekly: return schedule.Time.wDayOfWeek < 7;
    case kScheduleMonthly: return schedule.Time.wDay >= 1 && schedule.Time.wDay <= 31;
    default: return false;
  }
}

std::string ScheduleWords(const IDXSCHEDULE& schedule) {
  // Must come before the IsActive test, which is false for "off" too and would have it printed as
  // not understood.
  if (schedule.Mode == kScheduleOff) return "off";
  if (!IsActive(schedule)) {
    return "not understood (mode " + std::to_string(schedule.Mode) + ", interval " +
           std::to_string(schedule.Interval) + "), never due";
  }
  const std::string clock = ClockText(schedule.Time);
  switch (schedule.Mode) {
    case kScheduleEveryDays:
      // Shows the interval NextDue really uses: 0 reads as "daily" and 5000 as "every 3660 days".
      if (schedule.Interval <= 1) return "daily " + clock;
      return "every " +
             std::to_string(schedule.Interval > kMaxIntervalDays ? kMaxIntervalDays
                                                                 : schedule.Interval) +
             " days " + clock;
    case kScheduleWeekly:
      return "weekly " + std::string(kDayNames[schedule.Time.wDayOfWeek]).substr(0, 3) + " " +
             clock;
    default: return "monthly " + std::to_string(schedule.Time.wDay) + " " + clock;
  }
}

Due NextDue(const IDXSCHEDULE& schedule, const SYSTEMTIME& last) {
  // Tested before the last stamp, so a schedule that is off stays never due even when its job
  // never ran.
  if (!IsActive(schedule)) return Due{Due::kNever, 0};
  LocalMinute last_minute = 0;
  if (!ToLocalMinute(last, &last_minute)) return Due{Due::kAtOnce, 0};
  const int time_of_day = TimeOfDay(schedule.Time);
  switch (schedule.Mode) {
    case kScheduleEveryDays: {
      // Counted from the day of the last job, not from its minute, so that
      // a job that ran a little late does not push the next one later.
      int64_t interval = schedule.Interval < 1 ? 1 : schedule.Interval;
      if (interval > kMaxIntervalDays) interval = kMaxIntervalDays;
      const int64_t day = FloorDiv(last_minute, kMinutesPerDay) + interval;
      return Due{Due::kAt, day * kMinutesPerDay + time_of_day};
    }
    case kScheduleWeekly:
      // Seven days ahead are needed when the last job ran on the wanted weekday at or after the
      // time.
      return FirstFittingAfter(last_minute, time_of_day, 7, [&](int64_t day) {
        return WeekdayOf(day) == schedule.Time.wDayOfWeek;
      });
    default:
      // Fitting days are at most 31 days apart, so 62 days always hold one.
      return FirstFittingAfter(last_minute, time_of_day, 62, [&](int64_t day) {
        const CivilDate date = CivilFromDays(day);
        const int last_day = DaysInMonth(date.year, date.month);
        // Worked out per month: for day 31 the wanted day is 28 in February 2027 and 31 again in
        // March.
        const int wanted = schedule.Time.wDay > last_day ? last_day : schedule.Time.wDay;
        return date.day == wanted;
      });
  }
}

bool HasCome(const Due& due, LocalMinute now) {
  return due.kind == Due::kAtOnce || (due.kind == Due::kAt && due.at <= now);
}

bool ToLocalMinute(const SYSTEMTIME& time, LocalMinute* minute) {
  if (!ValidDate(time.wYear, time.wMonth, time.wDay) || !TimeOfDayInRange(time)) return false;
  *minute = DaysFromCivil(time.wYear, time.wMonth, time.wDay) * kMinutesPerDay + TimeOfDay(time);
  return true;
}

std::string LocalMinuteText(LocalMinute minute) {
  const int64_t days = FloorDiv(minute, kMinutesPerDay);
  const int64_t in_day = minute - days * kMinutesPerDay;
  const CivilDate date = CivilFromDays(days);
  char text[48];
  std::snprintf(text, sizeof(text), "%04lld-%02d-%02d %02d:%02d", static_cast<long long>(date.year),
                date.month, date.day, static_cast<int>(in_day / 60), static_cast<int>(in_day % 60));
  return text;
}

std::string IsoText(LocalMinute minute) {
  std::string text = LocalMinuteText(minute);
  text[10] = 'T';
  return text + ":00";
}

bool ParseLocalMinute(const std::string& text, LocalMinute* minute) {
  long year = 0, month = 0, day = 0, second = 0;
  SYSTEMTIME clock = {};
  // The length is settled first, so that the fixed positions read below exist: 16 characters
  // without seconds, 19 with them.
  if (text.size() != 16 && text.size() != 19) return false;
  if (text[4] != '-' || text[7] != '-' || (text[10] != ' ' && text[10] != 'T')) return false;
  if (text.size() == 19 && (text[16] != ':' || !ReadNumber(text.substr(17), 0, 59, &second))) {
    return false;
  }
  // Each field is held to its own range first, then ValidDate refuses days such as 2026-02-29 that
  // pass the 1 to 31 test.
  if (!ReadNumber(text.substr(0, 4), 1601, 9999, &year) ||
      !ReadNumber(text.substr(5, 2), 1, 12, &month) ||
      !ReadNumber(text.substr(8, 2), 1, 31, &day) || !ReadClock(text.substr(11, 5), &clock) ||
      !ValidDate(year, static_cast<int>(month), static_cast<int>(day))) {
    return false;
  }
  clock.wYear = static_cast<WORD>(year);
  clock.wMonth = static_cast<WORD>(month);
  clock.wDay = static_cast<WORD>(day);
  return ToLocalMinute(clock, minute);
}

bool Now(LocalMinute* now, std::string* error) {
  const char* given = std::getenv("IDXLIB_NOW");
  // An empty IDXLIB_NOW counts as not set; one that cannot be read is an error and does not fall
  // back to the system clock.
  if (given != nullptr && given[0] != '\0') {
    if (ParseLocalMinute(given, now)) return true;
    *error = "IDXLIB_NOW='" + std::string(given) + "' is no time; give 'YYYY-MM-DD HH:MM'";
    return false;
  }
  const std::time_t seconds = std::time(nullptr);
  const std::tm* local = std::localtime(&seconds);
  if (local == nullptr) {
    *error = "the local time cannot be had";
    return false;
  }
  *now = DaysFromCivil(local->tm_year + 1900, local->tm_mon + 1, local->tm_mday) * kMinutesPerDay +
         local->tm_hour * 60 + local->tm_min;
  return true;
}

std::string DueText(const Due& due, LocalMinute now) {
  switch (due.kind) {
    case Due::kNever: return "never due";
    case Due::kAtOnce: return "due now (never run)";
    default:
      // Uses the same `<=` as HasCome, so the words say "due now" from the due minute on, just
      // when HasCome turns true.
      return due.at <= now ? "due now (since " + LocalMinuteText(due.at) + ")"
                           : "due " + LocalMinuteText(due.at);
  }
}

}  // namespace idx
