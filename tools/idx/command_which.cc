// idx which: the indexes whose definitions cover a file or a folder,
// answered from the definitions alone.
#include <cstdio>
#include <memory>
#include <vector>

#include "baseutil/cfilestr.h"
#include "command_args.h"
#include "commands.h"
#include "exit_status.h"
#include "file_access.h"
#include "file_specs.h"
#include "idxlib/cidxdef.h"
#include "index_session.h"
#include "json_writer.h"
#include "messages.h"
#include "paths.h"
#include "user_text.h"

namespace idx {
namespace {

const std::vector<OptionDef> kOptions = {{"json", 0, false}};

// Room for the answer: each name is 7 characters and a separator, so this
// holds thousands of covering indexes.
constexpr unsigned int kAnswerSize = 1 << 16;

struct Coverage {
  CINDEXERR result;
  const char* text;  // "PATH: covered <text>", then the covering indexes
  const char* json;
};

const Coverage kCoverages[] = {
    {CINDEXERR_OK, "outright by", "outright"},
    {CINDEXERR_PARTIAL_MATCH, "in part by", "partial"},
    {CINDEXERR_NO_INDEX, "by no index", "none"},
};

const Coverage* CoverageOf(CINDEXERR result) {
  for (const Coverage& coverage : kCoverages) {
    if (coverage.result == result) return &coverage;
  }
  return nullptr;
}

// The lookup's question: a file by its name in its folder; a folder for all
// its files, with its subfolders, so that an index over part of it answers
// "in part". Each part goes in as one spec, whatever it holds (';', '|',
// blanks at its ends), so the lookup sees the names as they are. False only
// for a path with a line break, which a file-spec set cannot carry.
bool AskFor(const std::string& path, PathKind kind, CFILESTR* names, CFILESTR* folders) {
  if (kind == PathKind::kFolder) {
    return names->AppendFileSpec("*", 0) &&
           folders->AppendSingleFileSpec(path.c_str(), kFileSpecSubfolders);
  }
  return names->AppendSingleFileSpec(NameOf(path).c_str(), 0) &&
         folders->AppendSingleFileSpec(ParentOf(path).c_str(), 0);
}

// Indexes never follow a symbolic link to a folder below a location, and
// take a link to a file under its own path only when its target lies
// outside their locations. Warns when `path` is such a link or lies below
// one, since the lookup answers from the definitions' paths alone.
void WarnOfLinkBelowLocation(const std::string& path,
                             const std::vector<std::unique_ptr<CIDXDEF>>& covering) {
  for (const std::unique_ptr<CIDXDEF>& definition : covering) {
    for (const FileSpec& spec : ReadSpecs(definition->FileLocationSet)) {
      const std::string& folder = spec.text;
      std::string prefix = folder == "/" ? folder : folder + "/";
      if (path.compare(0, prefix.size(), prefix) != 0) continue;
      for (size_t end = path.find('/', prefix.size());; end = path.find('/', end + 1)) {
        std::string step = path.substr(0, end);
        if (IsSymbolicLink(step)) {
          bool last = end == std::string::npos;
          Warn("'" + step + "' is a symbolic link" +
               (last && KindOf(step) == PathKind::kFile
                    ? ": an index takes it under this path only when its target lies "
                      "outside the index's folders, else the target under its own path"
                    : " to a folder, which indexes do not follow: what lies below it is "
                      "indexed under its own path, if at all") +
               " (look up '" + RealPathOf(step) + "')");
          return;
        }
        if (end == std::string::npos) break;
      }
    }
  }
}

void PrintJson(const std::string& path, const Coverage& coverage,
               const std::vector<std::unique_ptr<CIDXDEF>>& covering) {
  JsonWriter json;
  json.BeginObject();
  json.StringField("path", path);
  json.StringField("coverage", coverage.json);
  json.Key("indexes");
  json.BeginArray();
  for (const std::unique_ptr<CIDXDEF>& definition : covering) {
    json.BeginObject();
    json.StringField("name", static_cast<const char*>(definition->ShortIndexName));
    json.StringField("description", static_cast<const char*>(definition->IndexDescription));
    json.EndObject();
  }
  json.EndArray();
  json.EndObject();
  std::printf("%s\n", json.Text().c_str());
}

}  // namespace

int RunWhich(const Args& args) {
  ParsedArgs parsed;
  int status = kExitOk;
  if (!StartCommand("which", args, kOptions, &parsed, &status)) return status;
  if (parsed.Positionals().size() != 1) return UsageError("which", "give one PATH");
  std::string path = MakeAbsolute(parsed.Positionals()[0]);
  PathKind kind = KindOf(path);
  if (kind == PathKind::kMissing) {
    return Fail(kExitFailed,
                "'" + path + "' " + MissingReason(path) + "; give an existing file or folder");
  }
  CFILESTR names;
  CFILESTR folders;
  if (!AskFor(path, kind, &names, &folders)) {
    return Fail(kExitFailed, "the path '" + path +
                                 "' cannot be looked up: a name in it holds a line break");
  }

  IndexSession session;
  status = session.Check(false);
  if (status != kExitOk) return status;
  std::vector<char> answer(kAnswerSize, '\0');
  CINDEXERR result = session.index().FindIndexByFileInfo(names, folders, answer.data(), kAnswerSize);
  const Coverage* coverage = CoverageOf(result);
  if (coverage == nullptr) {
    return Fail(kExitFailed, "the lookup of '" + path + "' failed; check the indexes with 'idx list'");
  }
  std::vector<std::unique_ptr<CIDXDEF>> covering;
  for (const FileSpec& spec : ReadSpecs(answer.data())) {
    std::unique_ptr<CIDXDEF> definition(new CIDXDEF());
    if (definition->Reg_ReadDefinition(spec.text.c_str())) covering.push_back(std::move(definition));
  }
  WarnOfLinkBelowLocation(path, covering);
  if (parsed.Has("json")) {
    PrintJson(path, *coverage, covering);
  } else {
    std::printf("%s: covered %s\n", path.c_str(), coverage->text);
    for (const std::unique_ptr<CIDXDEF>& definition : covering) {
      std::printf("  %s  %s\n", static_cast<const char*>(definition->ShortIndexName),
                  static_cast<const char*>(definition->IndexDescription));
    }
  }
  return result == CINDEXERR_NO_INDEX ? kExitNothingFound : kExitOk;
}

}  // namespace idx
