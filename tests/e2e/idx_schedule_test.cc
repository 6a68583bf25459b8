// The scheduler of idx end to end: schedules set in words and shown with
// their next due time, run-due running what is due at a time the test
// names (IDXLIB_NOW), leaving an index in use and a second run alone, and
// handing run-due to the system's timer.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "win32/files.h"

namespace e2e {
namespace {

// Far enough from the time the test runs that every job is, or none is, due.
constexpr const char kLongAgo[] = "2000-01-01 00:00";
constexpr const char kFarAhead[] = "2099-01-01 00:00";

// The variables are set in the test's own process and hold for each idx started after that, so
// what one test leaves set would steer the next. The helpers set the time for a single run and
// take it away again.
class IdxScheduleTest : public IdxTest {
 protected:
  // An ASSERT that fails leaves the test body at once, so the variables are cleared here and not
  // at the end of a test. The base class cleans up last.
  void TearDown() override {
    idxlib_testing::SetVariable("IDXLIB_NOW", nullptr);
    idxlib_testing::SetVariable("IDXLIB_SYSTEMCTL", nullptr);
    IdxTest::TearDown();
  }

  // Only this one run-due sees the given time; the schedule, show and search calls around it go by
  // the real clock.
  IdxRun RunDueAt(const char* now) {
    idxlib_testing::SetVariable("IDXLIB_NOW", now);
    IdxRun run = RunIdx({"run-due"}, 120);
    idxlib_testing::SetVariable("IDXLIB_NOW", nullptr);
    return run;
  }

  std::string Log() { return ReadFile(Path("base/run-due.log")); }
};

// A lock file held for sole use, as a running update holds it.
class HeldFile {
 public:
  // Share mode 0 refuses any other open of the file while the handle lives. OPEN_ALWAYS makes the
  // file if it is not there yet, and FILE_FLAG_DELETE_ON_CLOSE takes it away with the handle, so
  // no stale lock outlasts the block that holds it.
  explicit HeldFile(const std::string& path)
      : handle_(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                            FILE_FLAG_DELETE_ON_CLOSE, nullptr)) {
    // A constructor cannot use ASSERT, which returns a value-less return from the function; a
    // failure here is recorded and the test goes on, though nothing is held.
    EXPECT_NE(handle_, INVALID_HANDLE_VALUE) << path;
  }
  ~HeldFile() { CloseHandle(handle_); }

 private:
  HANDLE handle_;
};

TEST_F(IdxScheduleTest, SchedulesInWordsAndRunDueRunsWhatIsDue) {
  WriteFile(Path("a/one.txt"), "alpha\n");
  WriteFile(Path("b/two.txt"), "beta\n");
  const std::string a = CreateIndex("Alpha", {"--location", Path("a")});
  const std::string b = CreateIndex("Beta", {"--location", Path("b")});

  // The defaults, in words.
  IdxRun shown = RunIdx({"schedule", a});
  EXPECT_EQ(shown.status, 0) << shown.err;
  EXPECT_NE(shown.out.find(a + "  update every 3 days 12:30, due "), std::string::npos)
      << shown.out;
  EXPECT_NE(shown.out.find(a + "  rebuild every 15 days 12:30, due "), std::string::npos);

  // The two indexes are set apart here: a keeps only its update, b has nothing that can fall due.
  // The run-due checks below rest on this.
  IdxRun set = RunIdx({"schedule", a, "--update", "daily 02:00", "--rebuild", "off"});
  EXPECT_EQ(set.status, 0) << set.err;
  set = RunIdx({"schedule", b, "--off"});
  EXPECT_EQ(set.status, 0) << set.err;
  IdxRun show = RunIdx({"show", a});
  EXPECT_NE(show.out.find("update schedule:  daily 02:00, due "), std::string::npos) << show.out;
  EXPECT_NE(show.out.find("rebuild schedule: off, never due"), std::string::npos) << show.out;
  IdxRun list = RunIdx({"list"});
  EXPECT_NE(list.out.find("update off, never due; rebuild off, never due"), std::string::npos)
      << list.out;
  IdxRun json = RunIdx({"show", b, "--json"});
  // The text stops after the mode, so fields that follow it in the object are left open.
  EXPECT_NE(json.out.find("\"scheduled_update\":{\"words\":\"off\",\"next_due\":null,\"mode\":0"),
            std::string::npos)
      << json.out;

  // Bad specs change nothing.
  for (const std::vector<std::string>& bad :
       {std::vector<std::string>{"schedule", a, "--update", "hourly"},
        std::vector<std::string>{"schedule", a, "--rebuild", "weekly xyz 03:00"},
        std::vector<std::string>{"schedule", a, "--off", "--update", "daily 01:00"}}) {
    // Each request has at least four words, which the message relies on when it prints bad[3].
    IdxRun refused = RunIdx(bad);
    EXPECT_EQ(refused.status, 2) << bad[3];
    EXPECT_NE(refused.err.find("idx: "), std::string::npos);
  }
  // The third request pairs --off with a valid spec; had either half been applied, the update
  // would now be off or daily 01:00.
  EXPECT_NE(RunIdx({"show", a}).out.find("daily 02:00"), std::string::npos);

  WriteFile(Path("a/new.txt"), "gamma\n");
  WriteFile(Path("b/new.txt"), "gamma\n");
  IdxRun early = RunDueAt(kLongAgo);
  EXPECT_EQ(early.status, 0) << early.err;
  EXPECT_NE(early.out.find("nothing is due"), std::string::npos) << early.out;
  // Exit status 1 is a search that ran and found nothing: the early run has read neither new file.
  EXPECT_EQ(RunIdx({"search", "gamma"}).status, 1);

  IdxRun due = RunDueAt(kFarAhead);
  EXPECT_EQ(due.status, 0) << due.err;
  EXPECT_NE(due.out.find("update " + a + " (due "), std::string::npos) << due.out;
  EXPECT_EQ(due.out.find(b), std::string::npos) << "a schedule that is off ran: " << due.out;
  EXPECT_EQ(FoundNameSet(RunIdx({"search", "gamma"}).out), std::set<std::string>{"new.txt"});
  EXPECT_NE(Log().find("update " + a + ": done"), std::string::npos) << Log();

  // A rebuild due stands for the update too.
  set = RunIdx({"schedule", a, "--rebuild", "weekly sun 03:00"});
  EXPECT_EQ(set.status, 0) << set.err;
  due = RunDueAt(kFarAhead);
  // By 2099 both the daily update and the weekly rebuild of a are due, yet only the rebuild may be
  // named in the output.
  EXPECT_NE(due.out.find("rebuild " + a), std::string::npos) << due.out;
  EXPECT_EQ(due.out.find("update " + a), std::string::npos) << due.out;
}

TEST_F(IdxScheduleTest, RunDueLeavesAnIndexInUseAndASecondRunAloneAndSaysWhatFailed) {
  WriteFile(Path("a/one.txt"), "alpha\n");
  WriteFile(Path("b/two.txt"), "beta\n");
  const std::string a = CreateIndex("Alpha", {"--location", Path("a")});
  const std::string b = CreateIndex("Beta", {"--location", Path("b")});
  ASSERT_EQ(RunIdx({"schedule", a, "--update", "daily 02:00", "--rebuild", "off"}).status, 0);
  ASSERT_EQ(RunIdx({"schedule", b, "--off"}).status, 0);
  {
    // This is the lock of one index. run-due passes over it, while schedule and delete refuse with
    // status 5; the closing brace releases it before the next case.
    HeldFile update(Path("base/" + a + "/LOCK.FIL"));
    IdxRun busy = RunDueAt(kFarAhead);
    // An index in use is no failure, so the run ends with 0 and the update stays due.
    EXPECT_EQ(busy.status, 0) << busy.err;
    EXPECT_NE(busy.out.find("update " + a + ": in use: left for the next run"), std::string::npos)
        << busy.out;
    IdxRun schedule = RunIdx({"schedule", a, "--update", "daily 01:00"});
    EXPECT_EQ(schedule.status, 5) << schedule.err;
    // Nor is an index deleted under the update.
    IdxRun deleted = RunIdx({"delete", a});
    EXPECT_EQ(deleted.status, 5) << deleted.err;
    EXPECT_NE(deleted.err.find("is being updated, rebuilt or created; nothing was deleted"),
              std::string::npos)
        << deleted.err;
    // show needs no lock, and its success also proves that the refused delete left the definition
    // in place.
    EXPECT_EQ(RunIdx({"show", a}).status, 0);
  }
  {
    // This lock lies in the base directory and stands for a whole run, not for one index. A second
    // run starts no job and still ends with 0, so a timer that fires during a long run reports no
    // error.
    HeldFile other_run(Path("base/run-due.lock"));
    IdxRun second = RunDueAt(kFarAhead);
    EXPECT_EQ(second.status, 0) << second.err;
    EXPECT_NE(second.out.find("another 'idx run-due' is running"), std::string::npos);
    EXPECT_EQ(second.out.find("update " + a), std::string::npos) << second.out;
  }
  // Neither of the two runs above used up the update, so it is still due once both locks are gone.
  IdxRun retried = RunDueAt(kFarAhead);
  EXPECT_EQ(retried.status, 0) << retried.err;
  EXPECT_NE(retried.out.find("update " + a + ": done"), std::string::npos) << retried.out;

  // A job that fails makes the run fail, and the other jobs still run.
  ASSERT_EQ(RunIdx({"schedule", b, "--update", "daily 01:00"}).status, 0);
  // The side files go first, so that the junk written next is all there is of the index. remove
  // returns false, without throwing, for a file that is not there.
  for (const char* suffix : {"-wal", "-shm"}) {
    std::filesystem::remove(Path("base/" + a + "/index.ix") + suffix);
  }
  WriteFile(Path("base/" + a + "/index.ix"), std::string(8192, 'x'));
  IdxRun failed = RunDueAt(kFarAhead);
  // The broken index gives the run its exit status, but b, switched on again just above, must
  // still be updated.
  EXPECT_EQ(failed.status, 7) << failed.out << failed.err;
  EXPECT_NE(failed.out.find("update " + a + ": failed (exit 7)"), std::string::npos) << failed.out;
  EXPECT_NE(failed.out.find("update " + b + ": done"), std::string::npos) << failed.out;
}

// A job that keeps failing waits before it is tried again, twice as long
// after each failure in a row; once it succeeds it is tried on every run.
TEST_F(IdxScheduleTest, AJobThatKeepsFailingIsTriedLessOften) {
  WriteFile(Path("a/one.txt"), "alpha\n");
  const std::string a = CreateIndex("Alpha", {"--location", Path("a")});
  // Midnight is already due at the first step, so from then on only the wait after a failure
  // decides whether the job runs. The rebuild is off because it would take the update's place.
  ASSERT_EQ(RunIdx({"schedule", a, "--update", "daily 00:00", "--rebuild", "off"}).status, 0);
  for (const char* suffix : {"-wal", "-shm"}) {
    std::filesystem::remove(Path("base/" + a + "/index.ix") + suffix);
  }
  WriteFile(Path("base/" + a + "/index.ix"), std::string(8192, 'x'));
  // A step whose time is the word "mended" runs no run-due but repairs the index; its other two
  // fields are not read.
  struct Step {
    const char* now;
    int status;
    std::string says;
  };
  const std::string update = "update " + a + ": ";
  // The waits are 10, 20 and 40 minutes, each counted from the last attempt: 00:00 leads to 00:10,
  // 00:10 to 00:30, and 00:30 to 01:10. Each is tried a minute before its end, where the job is
  // passed over with status 0, and at its very end, where it runs. A run that passes the job over
  // does not count as a failure. The last two steps are a minute apart and both run, since a
  // success sets no wait.
  const std::vector<Step> steps = {
      {"2099-01-01 00:00", 7, update + "failed (exit 7)"},
      {"2099-01-01 00:09", 0, update + "failed 1 time; tried again from 2099-01-01 00:10"},
      {"2099-01-01 00:10", 7, update + "failed (exit 7)"},
      {"2099-01-01 00:29", 0, update + "failed 2 times in a row; tried again from 2099-01-01 00:30"},
      {"2099-01-01 00:30", 7, update + "failed (exit 7)"},
      {"2099-01-01 01:09", 0, update + "failed 3 times in a row; tried again from 2099-01-01 01:10"},
      {"mended", 0, ""},
      {"2099-01-01 01:10", 0, update + "done"},
      {"2099-01-01 01:11", 0, update + "done"},
  };
  for (const Step& step : steps) {
    if (std::string(step.now) == "mended") {
      // The junk is removed so that the rebuild starts with no index file. A rebuild asked for by
      // name runs though its schedule is off.
      std::filesystem::remove(Path("base/" + a + "/index.ix"));
      ASSERT_EQ(RunIdx({"rebuild", a}).status, 0);
      continue;
    }
    IdxRun run = RunDueAt(step.now);
    EXPECT_EQ(run.status, step.status) << step.now << run.out << run.err;
    EXPECT_NE(run.out.find(step.says), std::string::npos) << step.now << run.out;
  }
}

TEST_F(IdxScheduleTest, SchedulerInstallHandsRunDueToTheTimerAndSetsTheSwitch) {
#ifdef _WIN32
  GTEST_SKIP() << "systemd and cron: on Windows the task scheduler runs idx run-due";
#endif
  const std::string calls = Path("systemctl.calls");
  WriteFile(Path("bin/systemctl"), "#!/bin/sh\necho \"$@\" >> '" + calls + "'\n");
  ASSERT_EQ(chmod(Path("bin/systemctl").c_str(), 0755), 0);
  idxlib_testing::SetVariable("IDXLIB_SYSTEMCTL", Path("bin/systemctl").c_str());
  // The slash at the end is needed, as unit names are appended directly.
  const std::string units = Path("config/systemd/user/");

  IdxRun install = RunIdx({"scheduler", "install"});
  EXPECT_EQ(install.status, 0) << install.err;
  // The order matters: systemd must reload its unit files before it can enable a timer that was
  // just written.
  EXPECT_EQ(ReadFile(calls), "--user daemon-reload\n--user enable --now idx-run-due.timer\n");
  const std::string service = ReadFile(units + "idx-run-due.service");
  EXPECT_NE(service.find("ExecStart=\"" IDX_BINARY "\" run-due\n"), std::string::npos) << service;
  // A systemd service does not inherit the shell's environment, so the unit itself must name the
  // registry that run-due is to use.
  EXPECT_NE(service.find("Environment=\"IDXLIB_REGISTRY=" + Path("registry.db") + "\"\n"),
            std::string::npos)
      << service;
  EXPECT_EQ(RunIdx({"scheduler"}).out, "on\n");
  EXPECT_NE(RunIdx({"scheduler", "status"}).out.find("timer: " + units + "idx-run-due.timer"),
            std::string::npos);
  if (access("/usr/bin/systemd-analyze", X_OK) == 0) {
    // Unknown keys are only warned of, so any word on stderr fails too.
    const std::string verify = "/usr/bin/systemd-analyze verify '" + units +
                               "idx-run-due.service' '" + units + "idx-run-due.timer' 2>'" +
                               Path("verify.err") + "'";
    EXPECT_EQ(std::system(verify.c_str()), 0);
    EXPECT_EQ(ReadFile(Path("verify.err")), "");
  }

  IdxRun remove = RunIdx({"scheduler", "remove"});
  EXPECT_EQ(remove.status, 0) << remove.err;
  // The file still holds the two lines of the install, so the new call is searched for and not
  // compared whole.
  EXPECT_NE(ReadFile(calls).find("--user disable --now idx-run-due.timer\n"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(units + "idx-run-due.timer"));
  EXPECT_FALSE(std::filesystem::exists(units + "idx-run-due.service"));
  EXPECT_EQ(RunIdx({"scheduler"}).out, "off\n");

  // A systemctl that fails leaves the switch off.
  WriteFile(Path("bin/systemctl"), "#!/bin/sh\nexit 1\n");
  install = RunIdx({"scheduler", "install"});
  // The switch was off before this install, so finding it off afterwards shows that it is not set
  // when the first systemctl command fails.
  EXPECT_EQ(install.status, 3);
  EXPECT_NE(install.err.find("'systemctl --user daemon-reload' failed (exit 1)"), std::string::npos)
      << install.err;
  EXPECT_EQ(RunIdx({"scheduler"}).out, "off\n");

  // Without systemd: the crontab line, and the switch on.
  idxlib_testing::SetVariable("IDXLIB_SYSTEMCTL", "");
  install = RunIdx({"scheduler", "install"});
  EXPECT_EQ(install.status, 0) << install.err;
  // The line runs every five minutes, at 12:00, 12:05 and so on, with the lowest processor
  // priority and the idle disk class. It carries the registry path because cron passes on little
  // of the user's environment.
  EXPECT_NE(install.out.find("*/5 * * * * IDXLIB_REGISTRY='" + Path("registry.db") +
                             "' nice -n 19 ionice -c 3 '" IDX_BINARY "' run-due"),
            std::string::npos)
      << install.out;
  EXPECT_EQ(RunIdx({"scheduler"}).out, "on\n");
  EXPECT_EQ(RunIdx({"scheduler", "bogus"}).status, 2);
}

}  // namespace
}  // namespace e2e
