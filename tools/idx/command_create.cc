// idx create: a new definition from the command line, registered and built.
#include <cstdio>
#include <memory>

#include "command_args.h"
#include "commands.h"
#include "definitions.h"
#include "exit_status.h"
#include "file_access.h"
#include "file_specs.h"
#include "idxlib/cidxreg.h"
#include "index_session.h"
#include "job_report.h"
#include "messages.h"
#include "paths.h"
#include "user_text.h"
#include "word_option.h"

namespace idx {
namespace {

// The private-profile reader gives back at most this many characters of a
// value, so a longer description would not survive its definition file.
constexpr size_t kMaxDescription = 275;

// The last field is true for the options that carry a value; the others are plain switches read
// with Has.
const std::vector<OptionDef> kOptions = {
    {"location", 0, true},       {"subfolders", 0, false},       {"types", 0, true},
    {"exclude", 0, true},        {"case-sensitive", 0, false},   {"accent-sensitive", 0, false},
    {"no-binary", 0, false},     {"index-dir", 0, true},         {"exclude-dir", 0, true},
    {"words", 0, true},          {"json", 0, false},
};

// What keeps a description from being stored and read back, or empty.
std::string DescriptionProblem(const std::string& description) {
  // RunCreate trims blanks first, so a description of blanks alone ends here as well.
  if (description.empty()) return "the description is empty";
  if (HoldsControl(description)) {
    return "the description may not hold line breaks or control characters";
  }
  // The limit itself is allowed: a size of 275 passes and 276 is refused.
  if (description.size() > kMaxDescription) {
    return "the description is " + std::to_string(description.size()) + " characters long; at most " +
           std::to_string(kMaxDescription) + " are kept";
  }
  return std::string();
}

// The type set: the included patterns (all files when none is given), then
// the excluded ones.
bool BuildTypeSet(const ParsedArgs& parsed, CFILESTR* set, std::string* error) {
  if (!AddPatterns(parsed.Values("types"), 0, set, error)) return false;
  // The default must go in before the excluded patterns. ReadSpecs would count those too, so with
  // only '--exclude *.tmp' a later test would find the set filled and '*.*' would never be added.
  if (ReadSpecs(*set).empty() && !set->AppendFileSpec("*.*", 0)) {
    *error = "the type set cannot be stored";
    return false;
  }
  // Folder patterns carry both flags. The edit command tells the kinds apart by testing the folder
  // flag first, so one of these is not taken for an excluded file name.
  return AddPatterns(parsed.Values("exclude"), kFileSpecExclude, set, error) &&
         AddPatterns(parsed.Values("exclude-dir"), kFileSpecExclude | kFileSpecFolderName, set,
                     error);
}

}  // namespace

// Tests the command line, the folders to index, the engine, the index folder and the name in that
// order, and returns at the first that fails. The rest of the definition is filled in only after
// all of them pass, and the index is made inside the callback given to RunReportedJob.
int RunCreate(const Args& args) {
  ParsedArgs parsed;
  int status = kExitOk;
  if (!StartCommand("create", args, kOptions, &parsed, &status)) return status;
  if (parsed.Positionals().size() != 1) {
    return UsageError("create", "give one DESCRIPTION (quote it when it has blanks)");
  }
  std::string description = TrimBlanks(parsed.Positionals()[0]);
  std::string error = DescriptionProblem(description);
  if (!error.empty()) return UsageError("create", error);
  if (parsed.Values("location").empty()) {
    return UsageError("create", "give at least one folder to index with --location DIR");
  }
  // Has tells an option given with an empty value from one left out. Only the second may fall back
  // to the index base directory further down.
  if (parsed.Has("index-dir") && parsed.Value("index-dir").empty()) {
    return UsageError("create", "the --index-dir folder is empty");
  }
  // The index folder's path is a line of the definition file.
  if (HoldsControl(parsed.Value("index-dir"))) {
    return UsageError("create", "the --index-dir folder's path may not hold control characters");
  }

  Words words = Words::kNotGiven;
  if (!ReadWordsOption(parsed, &words, &error)) return UsageError("create", error);
  CFILESTR types;
  if (!BuildTypeSet(parsed, &types, &error)) return UsageError("create", error);
  CFILESTR locations;
  // One switch covers the whole command: with --subfolders, every --location folder gets the mark.
  DWORD location_flags = parsed.Has("subfolders") ? kFileSpecSubfolders : 0;
  if (!AddFolders(parsed.Values("location"), location_flags, &locations, &error)) {
    return Fail(kExitFailed, error);
  }

  // An index of a folder that cannot be read would hold none of its files.
  for (const FileSpec& location : ReadSpecs(locations)) {
    // One unreadable folder refuses the whole command, even when the other locations can be read.
    const std::string problem = ReadProblem(location.text);
    if (!problem.empty()) {
      return Fail(kExitFailed, "the folder '" + location.text + "' cannot be read: " + problem +
                                   "; give a folder you may read");
    }
  }

  // The session is also used by the callback at the end, so it has to stay alive until the job is
  // over. Check(true) asks for a started engine, where deleting passes false and needs only a
  // loaded one.
  IndexSession session;
  status = session.Check(true);
  if (status != kExitOk) return status;

  std::string index_location;
  if (parsed.Has("index-dir")) {
    index_location = MakeAbsolute(parsed.Value("index-dir"));
  } else {
    CIDXREG registry;
    index_location = static_cast<const char*>(registry.GetIndexBaseDir());
  }
  // The folder tested is the parent that will hold the index. It must exist already, whether it
  // came from --index-dir or from the registry; the index's own subfolder is named later and is
  // not tested here.
  const PathKind index_location_kind = KindOf(index_location);
  if (index_location_kind != PathKind::kFolder) {
    return Fail(kExitFailed, "the folder for the index, '" + index_location + "', " +
                                 (index_location_kind == PathKind::kMissing
                                      ? MissingReason(index_location) + "; create it first or"
                                      : std::string("is not a folder;")) +
                                 " give another with --index-dir");
  }

  // The description is also a NAME for every command: it may not name
  // another index, in any case of its letters.
  std::unique_ptr<CIDXDEF> holder = FindNameHolder(description);
  if (holder != nullptr) {
    return Fail(kExitFailed, "an index named '" + description + "' already exists (" +
                                 static_cast<const char*>(holder->ShortIndexName) + " '" +
                                 static_cast<const char*>(holder->IndexDescription) +
                                 "'); descriptions that differ only in case are one name: "
                                 "choose another description");
  }
  CIDXDEF definition;
  // The description has to be set before GetShortIndexName is called, since the short name is made
  // from it.
  definition.IndexDescription = description.c_str();
  std::string name = static_cast<const char*>(definition.GetShortIndexName(nullptr));
  if (name.empty()) return Fail(kExitFailed, "no short name can be made for this description");
  CIDXDEF existing;
  // Two different descriptions can lead to the same short name, which the search by description
  // need not catch. The entry is read into a separate object so that the new definition keeps its
  // own values.
  if (existing.Reg_ReadDefinition(name.c_str())) {
    return Fail(kExitFailed, "an index with the short name " + name + " already exists ('" +
                                 static_cast<const char*>(existing.IndexDescription) +
                                 "'); choose another description, or 'idx rebuild " + name + "'");
  }
  // A failed read does not prove the name is free, because an entry may exist and be unreadable.
  // Such an entry is refused here rather than replaced, and the delete command accepts it by its
  // short name.
  const std::string problem = UnreadableReason(name);
  if (!problem.empty()) {
    return Fail(kExitFailed, "an index with the short name " + name + " exists but " + problem +
                                 "; 'idx delete " + name + "' removes the entry");
  }
  definition.IndexLocation = index_location.c_str();
  // IndexLocation keeps the parent while IndexDir gets the short name added. With parent /data and
  // name notes, IndexDir becomes /data/notes and DataFileName /data/notes/notes.ini. DataFileName
  // is copied from IndexDir, so the copy must come after the name is appended.
  definition.IndexDir = index_location.c_str();
  definition.IndexDir.AppendSubdir(name.c_str());
  definition.DataFileName = definition.IndexDir;
  definition.DataFileName.AppendSubdir((name + ".ini").c_str());
  definition.FileTypeSet = static_cast<const char*>(types);
  definition.FileLocationSet = static_cast<const char*>(locations);
  // Bit 2 stands for case and bit 1 for accents, so both switches together give 3.
  // EditedSensitivity in the edit command sets and clears the same bits, and the two must agree.
  definition.Sensitivity = (parsed.Has("case-sensitive") ? 2 : 0) |
                           (parsed.Has("accent-sensitive") ? 1 : 0);
  definition.ScanBinaryFiles = parsed.Has("no-binary") ? 0 : 1;

  // Added with |= after the assignment above, so the case and accent bits are kept. Any other
  // words setting leaves this bit clear.
  if (words == Words::kCode) definition.Sensitivity |= kSensitivityCodeWords;
  const JobTarget target{Job::kCreate, name, description,
                         static_cast<const char*>(definition.IndexDir), parsed.Has("json")};
  // The callback holds session and definition by reference, so it must run before this function
  // returns. Its result becomes the command's exit status through RunReportedJob.
  return RunReportedJob(&session, target,
                        "created index " + name + " '" + description + "' in " + target.folder,
                        [&] { return session.index().CreateIndexFile(definition); });
}

}  // namespace idx
