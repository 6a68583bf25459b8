// idx delete: removes an index, its files and its definition.
#include <cstdio>

#include "command_args.h"
#include "commands.h"
#include "exit_status.h"
#include "index_session.h"
#include "messages.h"

namespace idx {

int RunDelete(const Args& args) {
  CIDXDEF definition;
  ParsedArgs parsed;
  int status = kExitOk;
  // An entry that cannot be read is removed by its short name.
  if (!StartNamedIndexCommand("delete", args, {}, &parsed, &definition, &status, true)) {
    return status;
  }
  std::string name = static_cast<const char*>(definition.ShortIndexName);
  IndexSession session;
  // Deleting needs a loaded engine but not a started one.
  status = session.Check(false);
  if (status != kExitOk) return status;
  status = session.EndJob(Job::kDelete, session.index().DeleteIndexFile(name.c_str()), name);
  if (status == kExitOk) std::printf("deleted index %s\n", name.c_str());
  return status;
}

}  // namespace idx
