// idx schedule: shows or sets the update and rebuild schedules of an index,
// in readable words, under the index's lock so that no job writes the old
// schedules back meanwhile.
#include <cstdio>

#include "command_args.h"
#include "commands.h"
#include "definitions.h"
#include "exit_status.h"
#include "messages.h"
#include "paths.h"
#include "registry_store.h"
#include "schedule.h"
#include "sole_use_lock.h"

namespace idx {
namespace {

// Alias 0 means long names only; --off is a flag, the other two need a schedule text.
const std::vector<OptionDef> kScheduleOptions = {
    {"update", 0, true}, {"rebuild", 0, true}, {"off", 0, false}};

// Works out each due time from the schedule and the stamp of the last run of the same kind, so the
// definition passed in must carry current stamps.
void PrintSchedules(const CIDXDEF& definition) {
  LocalMinute now = 0;
  std::string ignored;
  Now(&now, &ignored);
  const std::string name = static_cast<const char*>(definition.ShortIndexName);
  std::printf("%s  update %s, %s\n", name.c_str(),
              ScheduleWords(definition.ScheduledUpdate).c_str(),
              DueText(NextDue(definition.ScheduledUpdate, definition.LastUpdate), now).c_str());
  std::printf("%s  rebuild %s, %s\n", name.c_str(),
              ScheduleWords(definition.ScheduledRebuild).c_str(),
              DueText(NextDue(definition.ScheduledRebuild, definition.LastRebuild), now).c_str());
}

// The schedules that the options ask for, read into *update and *rebuild
// (left as they are where not asked). False with a usage error reported.
bool ReadWantedSchedules(const ParsedArgs& parsed, IDXSCHEDULE* update, IDXSCHEDULE* rebuild,
                         int* status) {
  std::string error;
  // Checked before anything is parsed, so a contradictory command line changes neither schedule.
  if (parsed.Has("off") && (parsed.Has("update") || parsed.Has("rebuild"))) {
    *status = UsageError("schedule", "--off turns both schedules off; give it alone");
    return false;
  }
  if (parsed.Has("off")) {
    // The fixed word goes through the same parser as typed text, so both ways of turning a
    // schedule off give the same value.
    ParseSchedule("off", update, &error);
    ParseSchedule("off", rebuild, &error);
    return true;
  }
  // Has is tested first because Value returns an empty string for an absent option, which must not
  // reach the parser. When --rebuild fails after --update was read, *update is already changed, so
  // the caller must drop both on false.
  if (parsed.Has("update") && !ParseSchedule(parsed.Value("update"), update, &error)) {
    *status = UsageError("schedule", "--update '" + parsed.Value("update") + "': " + error);
    return false;
  }
  if (parsed.Has("rebuild") && !ParseSchedule(parsed.Value("rebuild"), rebuild, &error)) {
    *status = UsageError("schedule", "--rebuild '" + parsed.Value("rebuild") + "': " + error);
    return false;
  }
  return true;
}

}  // namespace

int RunSchedule(const Args& args) {
  CIDXDEF definition;
  ParsedArgs parsed;
  int status = kExitOk;
  if (!StartNamedIndexCommand("schedule", args, kScheduleOptions, &parsed, &definition, &status)) {
    return status;
  }
  // Showing only reads the definition, so it returns before the lock and works while a job is
  // running.
  if (!parsed.Has("update") && !parsed.Has("rebuild") && !parsed.Has("off")) {
    PrintSchedules(definition);
    return kExitOk;
  }
  // Working copies that start from the stored schedules: with --update alone, the rebuild schedule
  // is written back as it was read here. Bad option text returns before the definition is touched.
  IDXSCHEDULE update = definition.ScheduledUpdate;
  IDXSCHEDULE rebuild = definition.ScheduledRebuild;
  if (!ReadWantedSchedules(parsed, &update, &rebuild, &status)) return status;
  // Name and folder are copied out because the definition is filled again further down.
  const std::string name = static_cast<const char*>(definition.ShortIndexName);
  const std::string folder = static_cast<const char*>(definition.IndexDir);
  // The lock file is made in the index folder, so a missing folder is caught first and gets the
  // advice to rebuild instead of a message about the lock.
  if (KindOf(folder) != PathKind::kFolder) {
    return Fail(kExitIndexDamaged, "the folder of index " + name + ", '" + folder +
                                       "', is missing; run 'idx rebuild " + name + "'");
  }
  // Stays in scope until the function returns, so the second read, the change and the write all
  // come after the lock is taken.
  SoleUseLock lock(SoleUseLock::OfIndex(folder));
  if (!lock.held()) {
    // Busy has its own exit status, so a script can tell a wait-and-retry case from a folder that
    // cannot be written.
    if (lock.busy()) {
      return Fail(kExitBusy, "index " + name +
                                 " is in use by an update, rebuild or search; "
                                 "set its schedule again when that is done");
    }
    return Fail(kExitFailed, "the lock file of index " + name + " cannot be made in '" + folder +
                                 "'; check that the folder can be written");
  }
  // Read again under the lock: the job that ran before may have stamped it.
  status = ResolveIndex(name, &definition);
  if (status != kExitOk) return status;
  // Only the two schedules are replaced in the fresh copy. Had the first copy been written, a
  // LastUpdate stamped by a job in between would be lost and that update could count as due again.
  definition.ScheduledUpdate = update;
  definition.ScheduledRebuild = rebuild;
  if (!definition.Reg_WriteDefinition()) {
    std::string problem = RegistryWriteProblem();
    return Fail(kExitFailed, "the definition of index " + name + " could not be written" +
                                 (problem.empty() ? std::string() : ": " + problem));
  }
  // Prints from the copy read under the lock, so the due times follow the newest stamps and the
  // new schedules.
  PrintSchedules(definition);
  return kExitOk;
}

}  // namespace idx
