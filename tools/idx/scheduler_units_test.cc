#include "scheduler_units.h"

#include <gtest/gtest.h>

namespace idx {
namespace {

// Paths reach the unit files and the crontab line as themselves, whatever
// characters the timer's readers would otherwise take as their own.
TEST(SchedulerUnitsTest, PathsAreQuotedForTheirReaders) {
  const std::string service = ServiceUnitText("/opt/my idx/100%$HOME\"\\/idx", "/s/r 50%.db");
  EXPECT_NE(service.find("ExecStart=\"/opt/my idx/100%%$$HOME\\\"\\\\/idx\" run-due\n"),
            std::string::npos)
      << service;
  EXPECT_NE(service.find("Environment=\"IDXLIB_REGISTRY=/s/r 50%%.db\"\n"), std::string::npos)
      << service;
  EXPECT_NE(service.find("Nice=19\n"), std::string::npos);
  EXPECT_NE(service.find("IOSchedulingClass=idle\n"), std::string::npos);
  EXPECT_NE(TimerUnitText().find("OnCalendar=*:0/5\n"), std::string::npos);

  EXPECT_EQ(CronLine("/o/it's/idx", "/s/50%.db", "/l/run-due.log"),
            "*/5 * * * * IDXLIB_REGISTRY='/s/50'\\%'.db' nice -n 19 ionice -c 3 "
            "'/o/it'\\''s/idx' run-due >/dev/null 2>>'/l/run-due.log'");
  EXPECT_TRUE(CanBeInUnit("/a b/c"));
  EXPECT_FALSE(CanBeInUnit("/a\nExecStart=/bin/evil"));
  EXPECT_FALSE(CanBeInUnit(std::string("/a\tb")));
}

// The task's command comes back as the path itself, whatever XML would
// otherwise read in it, and runs every five minutes.
TEST(SchedulerUnitsTest, TaskDefinitionCarriesThePathAsItIs) {
  const std::string task = TaskDefinitionText("C:\\R&D <new>\\idx.exe");
  EXPECT_NE(task.find("<Command>\"C:\\R&amp;D &lt;new&gt;\\idx.exe\"</Command>"), std::string::npos)
      << task;
  EXPECT_NE(task.find("<Arguments>run-due</Arguments>"), std::string::npos);
  EXPECT_NE(task.find("<Interval>PT5M</Interval>"), std::string::npos);
  EXPECT_EQ(task.compare(0, 39, "<?xml version=\"1.0\" encoding=\"UTF-16\"?>"), 0) << task;
}

}  // namespace
}  // namespace idx
