// idx update and idx rebuild: the jobs that bring an existing index in step
// with its files, under the index's lock.
#include <cstdio>

#include "command_args.h"
#include "commands.h"
#include "exit_status.h"
#include "file_specs.h"
#include "index_session.h"
#include "job_report.h"
#include "messages.h"
#include "paths.h"

namespace idx {
namespace {

const std::vector<OptionDef> kJobOptions = {{"json", 0, false}};

JobTarget TargetOf(Job job, const CIDXDEF& definition, const ParsedArgs& parsed) {
  return JobTarget{job, static_cast<const char*>(definition.ShortIndexName),
                   static_cast<const char*>(definition.IndexDescription),
                   static_cast<const char*>(definition.IndexDir), parsed.Has("json")};
}

}  // namespace

int RunUpdate(const Args& args) {
  CIDXDEF definition;
  ParsedArgs parsed;
  int status = kExitOk;
  if (!StartNamedIndexCommand("update", args, kJobOptions, &parsed, &definition, &status)) {
    return status;
  }
  std::string name = static_cast<const char*>(definition.ShortIndexName);
  std::string folder = static_cast<const char*>(definition.IndexDir);
  // The library answers a missing folder as a busy index (its lock file
  // cannot be made there); say what is really wrong.
  if (KindOf(folder) != PathKind::kFolder) {
    return Fail(kExitIndexDamaged, "the folder of index " + name + ", '" + folder +
                                       "', is missing; run 'idx rebuild " + name + "'");
  }
  IndexSession session;
  status = session.Check(true);
  if (status != kExitOk) return status;
  return RunReportedJob(&session, TargetOf(Job::kUpdate, definition, parsed),
                        "updated index " + name,
                        [&] { return session.index().UpdateIndexFile(definition); });
}

namespace {

// The first location of the definition (its excluded ones aside) that is not
// a folder now, or empty.
std::string UnreachableLocation(const CIDXDEF& definition) {
  for (const FileSpec& spec : ReadSpecs(definition.FileLocationSet)) {
    if ((spec.flags & kFileSpecExclude) == 0 && KindOf(spec.text) != PathKind::kFolder) {
      return spec.text;
    }
  }
  return std::string();
}

}  // namespace

int RunRebuild(const Args& args) {
  CIDXDEF definition;
  ParsedArgs parsed;
  int status = kExitOk;
  if (!StartNamedIndexCommand("rebuild", args, kJobOptions, &parsed, &definition, &status)) {
    return status;
  }
  std::string name = static_cast<const char*>(definition.ShortIndexName);
  std::string folder = static_cast<const char*>(definition.IndexDir);
  // The library refuses a rebuild that would drop a location it cannot
  // reach; say which one, before anything is touched.
  std::string unreachable = UnreachableLocation(definition);
  if (!unreachable.empty()) {
    return Fail(kExitLocationsUnreachable,
                "location '" + unreachable + "' of index " + name +
                    " cannot be reached (missing, not mounted or not a folder); the index is "
                    "kept as it was: bring the folder back, then 'idx rebuild " + name + "'");
  }
  // The rebuild takes its lock in the index's own folder; a folder lost
  // since is made again so that the index can be rebuilt at all.
  std::string error;
  if (KindOf(folder) != PathKind::kFolder && !MakeFolders(folder, &error)) {
    return Fail(kExitFailed, "the folder of index " + name + " cannot be made again: " + error);
  }
  IndexSession session;
  status = session.Check(true);
  if (status != kExitOk) return status;
  return RunReportedJob(&session, TargetOf(Job::kRebuild, definition, parsed),
                        "rebuilt index " + name,
                        [&] { return session.index().RebuildIndexFile(definition); });
}

}  // namespace idx
