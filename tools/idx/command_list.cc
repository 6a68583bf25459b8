// idx list and idx show: the registered definitions, read from the registry
// store without starting the engine.
#include <cstdio>

#include "command_args.h"
#include "commands.h"
#include "definition_view.h"
#include "definitions.h"
#include "exit_status.h"
#include "messages.h"

namespace idx {
namespace {

const std::vector<OptionDef> kJsonOption = {{"json", 0, false}};

}  // namespace

int RunList(const Args& args) {
  ParsedArgs parsed;
  int status = kExitOk;
  if (!StartCommand("list", args, kJsonOption, &parsed, &status)) return status;
  if (!parsed.Positionals().empty()) return UsageError("list", "list takes no arguments");
  std::vector<std::unique_ptr<CIDXDEF>> definitions = ReadAllDefinitions();
  if (parsed.Has("json")) {
    JsonWriter json;
    json.BeginArray();
    for (const std::unique_ptr<CIDXDEF>& definition : definitions) WriteJson(*definition, &json);
    json.EndArray();
    std::printf("%s\n", json.Text().c_str());
    return kExitOk;
  }
  if (definitions.empty()) {
    std::fprintf(stderr, "idx: no indexes yet; make one with 'idx create'\n");
    return kExitOk;
  }
  for (const std::unique_ptr<CIDXDEF>& definition : definitions) {
    std::fputs(ShortText(*definition).c_str(), stdout);
  }
  return kExitOk;
}

int RunShow(const Args& args) {
  CIDXDEF definition;
  ParsedArgs parsed;
  int status = kExitOk;
  if (!StartNamedIndexCommand("show", args, kJsonOption, &parsed, &definition, &status)) {
    return status;
  }
  if (parsed.Has("json")) {
    JsonWriter json;
    WriteJson(definition, &json);
    std::printf("%s\n", json.Text().c_str());
  } else {
    std::fputs(FullText(definition).c_str(), stdout);
  }
  return kExitOk;
}

}  // namespace idx
