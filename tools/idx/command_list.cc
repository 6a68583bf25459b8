// idx list and idx show: the registered definitions, read from the registry
// store without starting the engine.
#include <cstdio>

#include "command_args.h"
#include "commands.h"
#include "definition_view.h"
#include "definitions.h"
#include "exit_status.h"
#include "messages.h"
#include "paths.h"
#include "user_text.h"

namespace idx {
namespace {

const std::vector<OptionDef> kJsonOption = {{"json", 0, false}};

// An entry whose definition cannot be read: its name, why, and the command
// that removes it.
std::string UnreadableText(const DefinitionEntry& entry) {
  const std::string name = Printable(entry.short_name);
  return name + "  (cannot be read)\n         " + Printable(entry.problem) + "; 'idx delete " +
         name + "' removes the entry\n";
}

void WriteUnreadableJson(const DefinitionEntry& entry, JsonWriter* json) {
  json->BeginObject();
  json->StringField("name", entry.short_name);
  json->BoolField("unreadable", true);
  json->StringField("problem", entry.problem);
  json->EndObject();
}

// A line for a definition whose index folder is gone (removed behind the
// library's back, or on a disk not mounted), with the command that mends
// it; empty otherwise.
std::string MissingFolderText(const CIDXDEF& definition) {
  const std::string folder = static_cast<const char*>(definition.IndexDir);
  if (KindOf(folder) == PathKind::kFolder) return std::string();
  const std::string name = Printable(static_cast<const char*>(definition.ShortIndexName));
  return "         index folder " + Printable(folder) + " is missing; 'idx rebuild " + name +
         "' makes it and the index again\n";
}

}  // namespace

int RunList(const Args& args) {
  ParsedArgs parsed;
  int status = kExitOk;
  if (!StartCommand("list", args, kJsonOption, &parsed, &status)) return status;
  if (!parsed.Positionals().empty()) return UsageError("list", "list takes no arguments");
  std::vector<DefinitionEntry> entries = ReadDefinitionEntries();
  if (parsed.Has("json")) {
    JsonWriter json;
    json.BeginArray();
    for (const DefinitionEntry& entry : entries) {
      if (entry.definition) {
        WriteJson(*entry.definition, &json);
      } else {
        WriteUnreadableJson(entry, &json);
      }
    }
    json.EndArray();
    std::printf("%s\n", json.Text().c_str());
    return kExitOk;
  }
  if (entries.empty()) {
    std::fprintf(stderr, "idx: no indexes yet; make one with 'idx create'\n");
    return kExitOk;
  }
  for (const DefinitionEntry& entry : entries) {
    std::fputs((entry.definition ? ShortText(*entry.definition) : UnreadableText(entry)).c_str(),
               stdout);
    if (entry.definition) std::fputs(MissingFolderText(*entry.definition).c_str(), stdout);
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
