// idx update and idx rebuild: the jobs that bring an existing index in step
// with its files, under the index's lock.
#include <cstdio>

#include "command_args.h"
#include "commands.h"
#include "exit_status.h"
#include "index_session.h"
#include "messages.h"
#include "paths.h"

namespace idx {

int RunUpdate(const Args& args) {
  CIDXDEF definition;
  ParsedArgs parsed;
  int status = kExitOk;
  if (!StartNamedIndexCommand("update", args, {}, &parsed, &definition, &status)) return status;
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
  status = session.EndJob(Job::kUpdate, session.index().UpdateIndexFile(definition), name,
                          folder);
  if (status == kExitOk || status == kExitLocationsUnreachable) {
    std::printf("updated index %s\n", name.c_str());
  }
  return status;
}

int RunRebuild(const Args& args) {
  CIDXDEF definition;
  ParsedArgs parsed;
  int status = kExitOk;
  if (!StartNamedIndexCommand("rebuild", args, {}, &parsed, &definition, &status)) return status;
  std::string name = static_cast<const char*>(definition.ShortIndexName);
  std::string folder = static_cast<const char*>(definition.IndexDir);
  // The rebuild takes its lock in the index's own folder; a folder lost
  // since is made again so that the index can be rebuilt at all.
  std::string error;
  if (KindOf(folder) != PathKind::kFolder && !MakeFolders(folder, &error)) {
    return Fail(kExitFailed, "the folder of index " + name + " cannot be made again: " + error);
  }
  IndexSession session;
  status = session.Check(true);
  if (status != kExitOk) return status;
  status = session.EndJob(Job::kRebuild, session.index().RebuildIndexFile(definition), name,
                          folder);
  if (status == kExitOk || status == kExitLocationsUnreachable) {
    std::printf("rebuilt index %s\n", name.c_str());
  }
  return status;
}

}  // namespace idx
