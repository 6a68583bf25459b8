// idx which: the indexes whose definitions cover a file or a folder,
// answered from the definitions alone.
#include <cstdio>
#include <memory>
#include <vector>

#include "baseutil/cfilestr.h"
#include "command_line.h"
#include "commands.h"
#include "exit_status.h"
#include "file_specs.h"
#include "help.h"
#include "idxlib/cidxdef.h"
#include "index_session.h"
#include "json_writer.h"
#include "messages.h"
#include "paths.h"

namespace idx {
namespace {

const std::vector<OptionDef> kOptions = {{"json", 0, false}};

// Room for the answer: each name is 7 characters and a separator, so this
// holds thousands of covering indexes.
constexpr unsigned int kAnswerSize = 1 << 16;

const char* VerdictText(CINDEXERR result) {
  switch (result) {
    case CINDEXERR_OK: return "outright";
    case CINDEXERR_PARTIAL_MATCH: return "in part";
    default: return "none";
  }
}

}  // namespace

int RunWhich(const Args& args) {
  ParsedArgs parsed;
  std::string error;
  if (!ParseArgs(args, kOptions, &parsed, &error)) return UsageError("which", error);
  if (parsed.HelpWanted()) return PrintHelp("which");
  if (parsed.Positionals().size() != 1) return UsageError("which", "give one PATH");
  std::string path = MakeAbsolute(parsed.Positionals()[0]);
  PathKind kind = KindOf(path);
  if (kind == PathKind::kMissing) {
    return Fail(kExitFailed, "'" + path + "' does not exist; give an existing file or folder");
  }
  // A file is asked for by its name in its folder; a folder stands for all
  // its files, with its subfolders, so an index over part of it answers
  // "in part".
  bool plain = path.find_first_of(";|") == std::string::npos;
  for (unsigned char c : path) plain = plain && c >= 0x20 && c != 0x7F;
  CFILESTR names;
  CFILESTR folders;
  bool stored = plain &&
                (kind == PathKind::kFolder
                     ? names.AppendFileSpec("*", 0) &&
                           folders.AppendFileSpec(path.c_str(), kFileSpecSubfolders)
                     : names.AppendFileSpec(NameOf(path).c_str(), 0) &&
                           folders.AppendFileSpec(ParentOf(path).c_str(), 0));
  if (!stored) {
    return Fail(kExitFailed, "the path '" + path +
                                 "' cannot be looked up: a name in it holds ';', '|' or a control character, or "
                                 "begins or ends with a blank");
  }

  IndexSession session;
  int status = session.Check(false);
  if (status != kExitOk) return status;
  std::vector<char> answer(kAnswerSize, '\0');
  CINDEXERR result = session.index().FindIndexByFileInfo(names, folders, answer.data(), kAnswerSize);
  if (result == CINDEXERR_FAILED) {
    return Fail(kExitFailed, "the lookup of '" + path + "' failed; check the indexes with 'idx list'");
  }
  std::vector<std::unique_ptr<CIDXDEF>> covering;
  for (const FileSpec& spec : ReadSpecs(answer.data())) {
    std::unique_ptr<CIDXDEF> definition(new CIDXDEF());
    if (definition->Reg_ReadDefinition(spec.text.c_str())) covering.push_back(std::move(definition));
  }
  if (parsed.Has("json")) {
    JsonWriter json;
    json.BeginObject();
    json.Key("path");
    json.String(path);
    json.Key("coverage");
    json.String(result == CINDEXERR_OK ? "outright"
                                       : result == CINDEXERR_PARTIAL_MATCH ? "partial" : "none");
    json.Key("indexes");
    json.BeginArray();
    for (const std::unique_ptr<CIDXDEF>& definition : covering) {
      json.BeginObject();
      json.Key("name");
      json.String(static_cast<const char*>(definition->ShortIndexName));
      json.Key("description");
      json.String(static_cast<const char*>(definition->IndexDescription));
      json.EndObject();
    }
    json.EndArray();
    json.EndObject();
    std::printf("%s\n", json.Text().c_str());
  } else if (result == CINDEXERR_NO_INDEX) {
    std::printf("%s: covered by no index\n", path.c_str());
  } else {
    std::printf("%s: covered %s by\n", path.c_str(), VerdictText(result));
    for (const std::unique_ptr<CIDXDEF>& definition : covering) {
      std::printf("  %s  %s\n", static_cast<const char*>(definition->ShortIndexName),
                  static_cast<const char*>(definition->IndexDescription));
    }
  }
  return result == CINDEXERR_NO_INDEX ? kExitNothingFound : kExitOk;
}

}  // namespace idx
