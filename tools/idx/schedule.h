// What the two schedules of a definition mean to idx's scheduler, in its
// own calendar of local minutes: the readable form users write and read,
// and the next time a job is due after the last one. The library stores a
// schedule without reading it; idx gives it this meaning, so a definition
// written by any host reads the same. Pure functions.
//
//   Mode 0  off
//   Mode 1  every Interval days at Time (wHour:wMinute): the day of the last
//           job plus Interval days, at that time ("daily 02:00" is Interval 1)
//   Mode 2  weekly on Time.wDayOfWeek (0 Sunday .. 6 Saturday) at that time
//   Mode 3  monthly on Time.wDay (1 .. 31; the last day of a shorter month)
//           at that time
// Interval counts only in mode 1. Any other mode, and a time or day out of
// range, is not understood and never due.
#ifndef IDX_SCHEDULE_H_
#define IDX_SCHEDULE_H_

#include <cstdint>
#include <string>

#include "idxlib/cidxdef.h"

namespace idx {

// A local time as whole minutes since 1970-01-01 00:00 of the local
// calendar (no time zone: the stamps of a definition are local times).
using LocalMinute = int64_t;

constexpr int kScheduleOff = 0;
constexpr int kScheduleEveryDays = 1;
constexpr int kScheduleWeekly = 2;
constexpr int kScheduleMonthly = 3;
// The longest interval taken in mode 1; a longer one counts as this.
constexpr int kMaxIntervalDays = 3660;

// When a schedule's job is next due.
struct Due {
  enum Kind { kNever, kAtOnce, kAt } kind;  // kAtOnce: the job never ran
  LocalMinute at;                           // with kAt
};

// Reads a readable schedule: "off", "daily HH:MM", "every N days HH:MM",
// "weekly DAY HH:MM" (sun .. sat, or the day's full English name) or
// "monthly D HH:MM" (1 .. 31); an "at" before the time is allowed and case
// is ignored. On success *schedule holds the whole record (other words of
// Time zero, Interval 1 where the mode has no interval). On false, *error
// says what is wrong and *schedule is unchanged.
bool ParseSchedule(const std::string& text, IDXSCHEDULE* schedule, std::string* error);

// The schedule in the words ParseSchedule reads; one it does not
// understand as "not understood (mode M, interval I), never due".
std::string ScheduleWords(const IDXSCHEDULE& schedule);

// True when the schedule is one that can fall due (a known mode other than
// off, with its time and day in range).
bool IsActive(const IDXSCHEDULE& schedule);

// When the job of `schedule` is next due after a job at `last` (all-zero,
// or not a valid date: never ran).
Due NextDue(const IDXSCHEDULE& schedule, const SYSTEMTIME& last);

// True when `due` has come at `now`.
bool HasCome(const Due& due, LocalMinute now);

// A SYSTEMTIME as a LocalMinute; false for a stamp that is not a valid
// date and time (all-zero included).
bool ToLocalMinute(const SYSTEMTIME& time, LocalMinute* minute);
// "2026-12-25 03:00".
std::string LocalMinuteText(LocalMinute minute);
// "2026-12-25T03:00:00", as the JSON of idx gives times.
std::string IsoText(LocalMinute minute);
// Reads "YYYY-MM-DD HH:MM" or "YYYY-MM-DDTHH:MM" (seconds allowed and
// dropped); false when it is no valid time.
bool ParseLocalMinute(const std::string& text, LocalMinute* minute);

// The present local minute: $IDXLIB_NOW when it is set (as ParseLocalMinute
// reads it; so that tests and trials can say what time it is), else the
// system's local time. False, with *error, for an IDXLIB_NOW that cannot be
// read.
bool Now(LocalMinute* now, std::string* error);

// "due 2026-12-25 03:00", "due now", "due now (never run)" or "never due",
// as `now` sees it.
std::string DueText(const Due& due, LocalMinute now);

}  // namespace idx

#endif  // IDX_SCHEDULE_H_
