/*
 * Checks the back-off on minutes passed in by hand, so no test depends on the clock or touches a
 * file. The state is built through Failed or Parse and then observed through Waiting and Text.
 */
#include "run_due_backoff.h"

#include <gtest/gtest.h>

namespace idx {
namespace {

TEST(RunDueBackoffTest, DelaysDoubleFromTenMinutesToADay) {
  // The eighth failure gives 1280; doubling again would give 2560, so the day's limit of 1440
  // holds from the ninth on.
  const LocalMinute expected[] = {10, 20, 40, 80, 160, 320, 640, 1280, 1440, 1440};
  for (int failures = 1; failures <= 10; ++failures) {
    EXPECT_EQ(RetryDelayMinutes(failures), expected[failures - 1]) << failures;
  }
  EXPECT_EQ(RetryDelayMinutes(1000000), 1440);
}

TEST(RunDueBackoffTest, FailuresInARowWaitLongerAndASuccessClears) {
  RunDueBackoff backoff;
  LocalMinute until = 0;
  int failures = 0;
  EXPECT_FALSE(backoff.Waiting("A", 1000, 0, &until, &failures));
  backoff.Failed("A", 1000);
  EXPECT_TRUE(backoff.Waiting("A", 1009, 0, &until, &failures));
  EXPECT_EQ(until, 1010);
  EXPECT_EQ(failures, 1);
  EXPECT_FALSE(backoff.Waiting("A", 1010, 0, &until, &failures));
  // The second failure doubles the wait to 20 minutes, so 1029 is the last minute held up and 1030
  // is free.
  backoff.Failed("A", 1010);
  EXPECT_TRUE(backoff.Waiting("A", 1029, 0, &until, &failures));
  EXPECT_EQ(failures, 2);
  EXPECT_FALSE(backoff.Waiting("A", 1030, 0, &until, &failures));
  // A job done by hand since the last failure, or a failure stamped after
  // now (the clock set back), holds nothing up.
  EXPECT_TRUE(backoff.Waiting("A", 1011, 1010, &until, &failures));
  EXPECT_FALSE(backoff.Waiting("A", 1011, 1011, &until, &failures));
  EXPECT_FALSE(backoff.Waiting("A", 900, 0, &until, &failures));
  EXPECT_FALSE(backoff.Waiting("B", 1011, 0, &until, &failures));
  backoff.Succeeded("A");
  EXPECT_FALSE(backoff.Waiting("A", 1011, 0, &until, &failures));
  EXPECT_EQ(backoff.Text(), "");
}

TEST(RunDueBackoffTest, TextRoundTripsAndDamagedLinesStartAfresh) {
  RunDueBackoff backoff;
  // Only A and F survive: the others have a count that is no number, an empty name, a count below
  // 1, a missing field and a minute too large. F also shows that the last line needs no newline.
  backoff.Parse("A\t3\t5000\nBAD\tx\t1\n\t1\t1\nC\t0\t7\nD\t2\nE\t1\t99999999999999999999\n"
                "F\t2\t6000");
  EXPECT_EQ(backoff.Text(), "A\t3\t5000\nF\t2\t6000\n");
  backoff.Failed("G\tH", 1);  // a name that would break its line is not kept
  backoff.KeepOnly({"F"});
  EXPECT_EQ(backoff.Text(), "F\t2\t6000\n");
}

}  // namespace
}  // namespace idx
