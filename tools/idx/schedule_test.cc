/*
 * Checks the readable forms, the next due times and the reading of local times. Three helpers turn
 * text into the records under test and let a failed parse fail the calling test, so most cases are
 * tables of strings. Since the expected times are compared as text, those cases exercise the
 * calendar conversion in both directions as well.
 */
#include "schedule.h"

#include <gtest/gtest.h>

namespace idx {
namespace {

// Lets ParseLocalMinute vouch for the text, then cuts the fields from their fixed columns itself,
// as no function gives a SYSTEMTIME back. Weekday and seconds stay zero.
SYSTEMTIME Stamp(const char* text) {
  LocalMinute minute = 0;
  EXPECT_TRUE(ParseLocalMinute(text, &minute)) << text;
  SYSTEMTIME time = {};
  time.wYear = static_cast<WORD>(std::stoi(std::string(text, 4)));
  time.wMonth = static_cast<WORD>(std::stoi(std::string(text + 5, 2)));
  time.wDay = static_cast<WORD>(std::stoi(std::string(text + 8, 2)));
  time.wHour = static_cast<WORD>(std::stoi(std::string(text + 11, 2)));
  time.wMinute = static_cast<WORD>(std::stoi(std::string(text + 14, 2)));
  return time;
}

// EXPECT and not ASSERT, which cannot be used in a function that returns a value; after a failed
// parse the all-zero record, mode 0, is returned.
IDXSCHEDULE Parsed(const std::string& text) {
  IDXSCHEDULE schedule = {};
  std::string error;
  EXPECT_TRUE(ParseSchedule(text, &schedule, &error)) << text << ": " << error;
  return schedule;
}

std::string NextAfter(const std::string& schedule, const char* last) {
  Due due = NextDue(Parsed(schedule), Stamp(last));
  return due.kind == Due::kAt ? LocalMinuteText(due.at) : "not at a time";
}

TEST(ScheduleTest, ReadableFormsReadAndPrintTheSame) {
  struct Case {
    const char* text;
    const char* words;
    // `words` differs from `text` where the printed form is settled: "Every 1 day at 7:05" comes
    // back as "daily 07:05", since interval 1 has its own form.
    int mode, interval, weekday, day;
  } cases[] = {
      {"off", "off", 0, 0, 0, 0},
      {"daily 02:00", "daily 02:00", 1, 1, 0, 0},
      {"every 3 days 12:30", "every 3 days 12:30", 1, 3, 0, 0},
      {"Every 1 day at 7:05", "daily 07:05", 1, 1, 0, 0},
      {"weekly sun 03:00", "weekly sun 03:00", 2, 1, 0, 0},
      {"weekly Saturday at 23:59", "weekly sat 23:59", 2, 1, 6, 0},
      {"monthly 31 00:00", "monthly 31 00:00", 3, 1, 0, 31},
  };
  for (const Case& c : cases) {
    IDXSCHEDULE schedule = Parsed(c.text);
    EXPECT_EQ(schedule.Mode, c.mode) << c.text;
    EXPECT_EQ(schedule.Interval, c.interval) << c.text;
    EXPECT_EQ(schedule.Time.wDayOfWeek, c.weekday) << c.text;
    EXPECT_EQ(schedule.Time.wDay, c.day) << c.text;
    EXPECT_EQ(ScheduleWords(schedule), c.words) << c.text;
    // The printed words must themselves be readable and print unchanged.
    EXPECT_EQ(ScheduleWords(Parsed(ScheduleWords(schedule))), c.words) << c.text;
  }
}

TEST(ScheduleTest, BadFormsAreRefusedAndLeaveTheScheduleAlone) {
  for (const char* text :
       {"", "daily", "daily 24:00", "daily 12:60", "daily 12:5", "daily 1230", "every 0 days 12:00",
        "every 3661 days 12:00", "every -1 days 1:00", "every 3 weeks 12:00", "weekly xyz 03:00",
        "weekly 03:00", "monthly 0 03:00", "monthly 32 03:00", "off now", "hourly"}) {
    IDXSCHEDULE schedule = {};
    // 7 is no mode ParseSchedule can store, so any write to the record on failure would show.
    schedule.Mode = 7;
    std::string error;
    EXPECT_FALSE(ParseSchedule(text, &schedule, &error)) << text;
    EXPECT_FALSE(error.empty()) << text;
    EXPECT_EQ(schedule.Mode, 7) << text;
  }
}

TEST(ScheduleTest, TheDefaultsMeanEveryThreeAndFifteenDaysAtHalfPastTwelve) {
  CIDXDEF definition;
  EXPECT_EQ(ScheduleWords(definition.ScheduledUpdate), "every 3 days 12:30");
  EXPECT_EQ(ScheduleWords(definition.ScheduledRebuild), "every 15 days 12:30");
  // A new definition's LastUpdate is no valid date, so its first update is due at once.
  EXPECT_EQ(NextDue(definition.ScheduledUpdate, definition.LastUpdate).kind, Due::kAtOnce);
}

TEST(ScheduleTest, NextDueTimes) {
  struct Case {
    const char* schedule;
    const char* last;
    const char* next;
  } cases[] = {
      // Counted from the day of the last job: a job run late or early on its
      // day does not move the next one.
      {"every 3 days 12:30", "2026-12-22 18:30", "2026-12-25 12:30"},
      {"every 3 days 12:30", "2026-12-22 00:00", "2026-12-25 12:30"},
      {"daily 02:00", "2026-12-31 02:04", "2027-01-01 02:00"},
      {"daily 02:00", "2028-02-28 23:59", "2028-02-29 02:00"},
      // Weekly: the first such day and time after the last job, the same
      // day included. 2026-12-27 is a Sunday.
      {"weekly sun 03:00", "2026-12-25 10:00", "2026-12-27 03:00"},
      {"weekly sun 03:00", "2026-12-27 02:59", "2026-12-27 03:00"},
      {"weekly sun 03:00", "2026-12-27 03:00", "2027-01-03 03:00"},
      // Monthly: a day the month lacks is its last day.
      {"monthly 31 04:00", "2027-01-31 05:00", "2027-02-28 04:00"},
      {"monthly 31 04:00", "2028-02-01 00:00", "2028-02-29 04:00"},
      {"monthly 15 04:00", "2026-12-15 03:00", "2026-12-15 04:00"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NextAfter(c.schedule, c.last), c.next) << c.schedule << " after " << c.last;
  }
}

TEST(ScheduleTest, StoredValuesOutOfRangeAreNeverDueAndSaySo) {
  const SYSTEMTIME last = Stamp("2026-12-22 18:30");
  IDXSCHEDULE off = Parsed("off");
  EXPECT_EQ(NextDue(off, last).kind, Due::kNever);
  // The records start all zero, which is a valid time of 00:00, so in the first two the mode alone
  // is at fault.
  IDXSCHEDULE cases[4] = {};
  cases[0].Mode = 9;
  cases[1].Mode = -1;
  // The last two start from a schedule that parses and then have one field pushed just past its
  // range.
  cases[2] = Parsed("daily 02:00");
  cases[2].Time.wHour = 24;
  cases[3] = Parsed("weekly sun 03:00");
  cases[3].Time.wDayOfWeek = 7;
  for (const IDXSCHEDULE& schedule : cases) {
    EXPECT_EQ(NextDue(schedule, last).kind, Due::kNever) << schedule.Mode;
    EXPECT_NE(ScheduleWords(schedule).find("not understood"), std::string::npos);
  }
  // An interval below 1 counts as 1, a huge one as the longest taken.
  IDXSCHEDULE zero = Parsed("daily 02:00");
  // The parser refuses interval 0, so it is set by hand. It must act as 1: after 2026-12-22 comes
  // 2026-12-23.
  zero.Interval = 0;
  EXPECT_EQ(LocalMinuteText(NextDue(zero, last).at), "2026-12-23 02:00");
  zero.Interval = 2147483647;
  EXPECT_EQ(NextDue(zero, last).kind, Due::kAt);
  // A last stamp that is no date counts as never run.
  SYSTEMTIME damaged = last;
  // Month 13 must be refused before the table of month lengths is read.
  damaged.wMonth = 13;
  EXPECT_EQ(NextDue(Parsed("daily 02:00"), damaged).kind, Due::kAtOnce);
}

TEST(ScheduleTest, LocalTimesReadOnlyWhole) {
  LocalMinute minute = 0;
  // Seconds are cut off, not rounded: 03:04:59 stays 03:04.
  ASSERT_TRUE(ParseLocalMinute("2026-12-25T03:04:59", &minute));
  EXPECT_EQ(LocalMinuteText(minute), "2026-12-25 03:04");
  // In turn: no leap year, no such month, no time, a short year, a trailing space that makes 17
  // characters, and a wrong separator.
  for (const char* text : {"2026-02-29 00:00", "2026-13-01 00:00", "2026-12-25", "26-12-25 03:00",
                           "2026-12-25 03:00 ", "2026-12-25x03:00"}) {
    EXPECT_FALSE(ParseLocalMinute(text, &minute)) << text;
  }
}

}  // namespace
}  // namespace idx
