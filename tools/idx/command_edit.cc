// idx edit: changes what an existing index takes (its file types, left-out
// folders, locations) or how it reads words (case, accents, '_'), and
// brings the index in step: an update where the files taken only change,
// a rebuild where the index's word settings change or a location goes.
// The changed definition is written only when that job succeeds, by the
// library's own write, so a failed or stopped edit keeps the old one.
#include <cstdio>

#include "command_args.h"
#include "commands.h"
#include "exit_status.h"
#include "file_specs.h"
#include "index_session.h"
#include "job_report.h"
#include "messages.h"
#include "paths.h"
#include "word_option.h"

namespace idx {
namespace {

const std::vector<OptionDef> kOptions = {
    {"types", 0, true},           {"exclude", 0, true},
    {"exclude-dir", 0, true},     {"location", 0, true},
    {"subfolders", 0, false},     {"no-subfolders", 0, false},
    {"case-sensitive", 0, false}, {"case-insensitive", 0, false},
    {"accent-sensitive", 0, false}, {"accent-insensitive", 0, false},
    {"words", 0, true},           {"binary", 0, false},
    {"no-binary", 0, false},      {"json", 0, false},
};

// Options that contradict each other.
const std::pair<const char*, const char*> kOpposites[] = {
    {"subfolders", "no-subfolders"},
    {"case-sensitive", "case-insensitive"},
    {"accent-sensitive", "accent-insensitive"},
    {"binary", "no-binary"},
};

// The specs of `set` of one kind: the type set's includes, excluded names
// and left-out folders.
enum class TypeKind { kInclude, kExclude, kFolder };

TypeKind KindOfType(DWORD flags) {
  if ((flags & kFileSpecFolderName) != 0) return TypeKind::kFolder;
  return (flags & kFileSpecExclude) != 0 ? TypeKind::kExclude : TypeKind::kInclude;
}

// The new type set: each part given replaces its kind of spec, the others
// are kept as they were.
bool EditTypeSet(const ParsedArgs& parsed, const CIDXDEF& definition, CFILESTR* set,
                 std::string* error) {
  const struct {
    const char* option;
    TypeKind kind;
    DWORD flags;
  } kParts[] = {{"types", TypeKind::kInclude, 0},
                {"exclude", TypeKind::kExclude, kFileSpecExclude},
                {"exclude-dir", TypeKind::kFolder, kFileSpecExclude | kFileSpecFolderName}};
  for (const auto& part : kParts) {
    if (parsed.Has(part.option)) {
      if (!AddPatterns(parsed.Values(part.option), part.flags, set, error)) return false;
    } else {
      for (const FileSpec& spec : ReadSpecs(definition.FileTypeSet)) {
        if (KindOfType(spec.flags) == part.kind &&
            !set->AppendSingleFileSpec(spec.text.c_str(), spec.flags)) {
          *error = "the file pattern '" + spec.text + "' cannot be stored";
          return false;
        }
      }
    }
    // An index takes every file when no type is given.
    if (part.kind == TypeKind::kInclude && ReadSpecs(*set).empty() &&
        !set->AppendFileSpec("*.*", 0)) {
      *error = "the type set cannot be stored";
      return false;
    }
  }
  return true;
}

// The new location set: the given folders, or the old ones, each with the
// subfolder mark given or its own.
bool EditLocationSet(const ParsedArgs& parsed, const CIDXDEF& definition, CFILESTR* set,
                     std::string* error) {
  auto flags_of = [&parsed](DWORD old) {
    if (parsed.Has("subfolders")) return old | kFileSpecSubfolders;
    if (parsed.Has("no-subfolders")) return old & ~kFileSpecSubfolders;
    return old;
  };
  if (parsed.Has("location")) {
    const DWORD flags = parsed.Has("subfolders") ? kFileSpecSubfolders : 0;
    return AddFolders(parsed.Values("location"), flags, set, error);
  }
  for (const FileSpec& spec : ReadSpecs(definition.FileLocationSet)) {
    if (!set->AppendSingleFileSpec(spec.text.c_str(), flags_of(spec.flags))) {
      *error = "the folder '" + spec.text + "' cannot be stored";
      return false;
    }
  }
  return true;
}

int32_t EditedSensitivity(const ParsedArgs& parsed, int32_t old, Words words) {
  int32_t sensitivity = old;
  if (parsed.Has("case-sensitive")) sensitivity |= 2;
  if (parsed.Has("case-insensitive")) sensitivity &= ~2;
  if (parsed.Has("accent-sensitive")) sensitivity |= 1;
  if (parsed.Has("accent-insensitive")) sensitivity &= ~1;
  if (words == Words::kCode) sensitivity |= kSensitivityCodeWords;
  if (words == Words::kText) sensitivity &= ~kSensitivityCodeWords;
  return sensitivity;
}

// True when an update cannot bring the index in step with `edited`: its
// words are read another way, or it holds files that no location of the
// edited definition takes (an update leaves files outside every location
// alone), that is, an old location is gone or has lost its subfolders.
bool NeedsRebuild(const CIDXDEF& old, const CIDXDEF& edited) {
  if (old.Sensitivity != edited.Sensitivity) return true;
  const std::vector<FileSpec> now = ReadSpecs(edited.FileLocationSet);
  for (const FileSpec& before : ReadSpecs(old.FileLocationSet)) {
    bool kept = false;
    for (const FileSpec& after : now) {
      kept = kept || (after.text == before.text &&
                      (after.flags & kFileSpecSubfolders) >= (before.flags & kFileSpecSubfolders));
    }
    if (!kept) return true;
  }
  return false;
}

}  // namespace

int RunEdit(const Args& args) {
  CIDXDEF definition;
  ParsedArgs parsed;
  int status = kExitOk;
  if (!StartNamedIndexCommand("edit", args, kOptions, &parsed, &definition, &status)) {
    return status;
  }
  bool any = false;
  for (const OptionDef& option : kOptions) {
    any = any || (option.name != std::string("json") && parsed.Has(option.name));
  }
  if (!any) return UsageError("edit", "give at least one thing to change (see 'idx edit --help')");
  for (const auto& pair : kOpposites) {
    if (parsed.Has(pair.first) && parsed.Has(pair.second)) {
      return UsageError("edit", std::string("--") + pair.first + " and --" + pair.second +
                                    " contradict each other");
    }
  }
  Words words = Words::kNotGiven;
  std::string error;
  if (!ReadWordsOption(parsed, &words, &error)) return UsageError("edit", error);
  CFILESTR types;
  if (!EditTypeSet(parsed, definition, &types, &error)) return UsageError("edit", error);
  CFILESTR locations;
  if (!EditLocationSet(parsed, definition, &locations, &error)) return Fail(kExitFailed, error);

  CIDXDEF edited(definition);
  edited.FileTypeSet = static_cast<const char*>(types);
  edited.FileLocationSet = static_cast<const char*>(locations);
  edited.Sensitivity = EditedSensitivity(parsed, definition.Sensitivity, words);
  if (parsed.Has("binary")) edited.ScanBinaryFiles = 1;
  if (parsed.Has("no-binary")) edited.ScanBinaryFiles = 0;

  const std::string name = static_cast<const char*>(definition.ShortIndexName);
  const std::string folder = static_cast<const char*>(definition.IndexDir);
  const bool rebuild = NeedsRebuild(definition, edited);
  std::string made_error;
  if (KindOf(folder) != PathKind::kFolder && !(rebuild && MakeFolders(folder, &made_error))) {
    return Fail(kExitIndexDamaged, "the folder of index " + name + ", '" + folder +
                                       "', is missing; run 'idx rebuild " + name + "' first");
  }
  IndexSession session;
  status = session.Check(true);
  if (status != kExitOk) return status;
  const JobTarget target{rebuild ? Job::kRebuild : Job::kUpdate, name,
                         static_cast<const char*>(definition.IndexDescription), folder,
                         parsed.Has("json")};
  return RunReportedJob(&session, target,
                        std::string(rebuild ? "edited and rebuilt" : "edited and updated") +
                            " index " + name,
                        [&] {
                          return rebuild ? session.index().RebuildIndexFile(edited)
                                         : session.index().UpdateIndexFile(edited);
                        });
}

}  // namespace idx
