// idx delete: removes an index, its files and its definition.
#include <cstdio>

#include "commands.h"
#include "exit_status.h"
#include "index_session.h"
#include "messages.h"
#include "named_index_args.h"

namespace idx {

int RunDelete(const Args& args) {
  CIDXDEF definition;
  ParsedArgs parsed;
  bool done = false;
  int status = ParseNamedIndex("delete", args, {}, &parsed, &definition, &done);
  if (status != kExitOk || done) return status;
  std::string name = static_cast<const char*>(definition.ShortIndexName);
  IndexSession session;
  // Deleting needs a loaded engine but not a started one.
  status = session.Check(false);
  if (status != kExitOk) return status;
  CINDEXERR result = session.index().DeleteIndexFile(name.c_str());
  status = ReportJobResult(Job::kDelete, result, name);
  if (status == kExitOk) std::printf("deleted index %s\n", name.c_str());
  return status;
}

}  // namespace idx
