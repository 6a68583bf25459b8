/*
 * Turns one index definition into a short text, a full text or a JSON object. The location and
 * type sets pass through ReadSpecs, the schedules through NextDue, and the file count and size
 * through ReadIndexFigures; the helpers below word the results. The text forms fill a gap with a
 * word such as "none" or "never", while the JSON form uses an empty array or null, so that a
 * script need not parse phrases. The definition is only read.
 */
#include "definition_view.h"

#include <cstdio>
#include <utility>
#include <vector>

#include "baseutil/cfilestr.h"
#include "definitions.h"
#include "file_specs.h"
#include "schedule.h"
#include "index_figures.h"

namespace idx {
namespace {

std::string Text(const CSTRING& text) { return static_cast<const char*>(text); }

// Exclusion is tested first, so a location carrying both flags is shown as excluded only;
// WriteJson reports the two flags separately. Two locations may read "/a (with subfolders), /b
// (excluded)".
std::string FolderList(const CIDXDEF& definition) {
  std::string list;
  for (const FileSpec& spec : ReadSpecs(definition.FileLocationSet)) {
    if (!list.empty()) list += ", ";
    list += spec.text;
    if (spec.flags & kFileSpecExclude) list += " (excluded)";
    else if (spec.flags & kFileSpecSubfolders) list += " (with subfolders)";
  }
  return list.empty() ? "none" : list;
}

// The kinds of spec in a type set.
enum class Patterns { kTypes, kExcludedTypes, kExcludedFolders };

// The folder-name flag decides before the exclude flag: a folder name in the type set counts as an
// excluded folder whether or not kFileSpecExclude is set. Each spec therefore falls into exactly
// one kind.
Patterns KindOfPattern(DWORD flags) {
  if ((flags & kFileSpecFolderName) != 0) return Patterns::kExcludedFolders;
  return (flags & kFileSpecExclude) != 0 ? Patterns::kExcludedTypes : Patterns::kTypes;
}

// One stored set mixes all three kinds, so each call reads the whole set and keeps the specs of
// one kind, in their stored order.
std::vector<std::string> PatternsOf(const CIDXDEF& definition, Patterns kind) {
  std::vector<std::string> patterns;
  for (const FileSpec& spec : ReadSpecs(definition.FileTypeSet)) {
    if (KindOfPattern(spec.flags) == kind) patterns.push_back(spec.text);
  }
  return patterns;
}

std::string PatternList(const CIDXDEF& definition, Patterns kind) {
  std::string list;
  for (const std::string& pattern : PatternsOf(definition, kind)) {
    if (!list.empty()) list += ", ";
    list += pattern;
  }
  return list.empty() ? "none" : list;
}

// Sensitivity is a bit set that also holds the case and accent settings, so it is masked here and
// never compared as a whole.
const char* WordsText(const CIDXDEF& definition) {
  return (definition.Sensitivity & kSensitivityCodeWords) != 0 ? "code" : "text";
}

// What the index holds and takes on disk, from its figures.
std::string StateText(const IndexFigures& figures) {
  // An unknown count is worded differently from "0 files", and the size on disk follows in both
  // cases.
  std::string text = figures.files_known ? std::to_string(figures.files) +
                                               (figures.files == 1 ? " file" : " files")
                                         : std::string("files not counted yet");
  return text + ", " + SizeText(figures.bytes) + " on disk";
}

// "every 3 days 12:30, due 2026-12-28 12:30".
std::string ScheduleText(const IDXSCHEDULE& schedule, const SYSTEMTIME& last) {
  // The due time follows from the schedule and its last run; the current time only goes into how
  // DueText words it.
  LocalMinute now = 0;
  std::string ignored;
  Now(&now, &ignored);
  return ScheduleWords(schedule) + ", " + DueText(NextDue(schedule, last), now);
}

// Pads the label to 18 columns so that the values line up. The longest labels here, such as
// "excluded folders:", have 17 characters and keep one space before the value; a label of 18 or
// more would lose that space.
void Line(std::string* out, const char* label, const std::string& value) {
  char head[32];
  std::snprintf(head, sizeof(head), "%-18s", label);
  *out += head + value + "\n";
}

// Writes a value only, so the caller must have written its key. IsoTimeText gives an empty string
// for a time that was never set, which becomes null.
void WriteTime(const SYSTEMTIME& time, JsonWriter* json) {
  std::string text = IsoTimeText(time);
  if (text.empty()) json->Null();
  else json->String(text);
}

// Like WriteTime, this needs the key written first. The object carries the wording for people
// beside the raw mode, interval and time, so scripts need not take the words apart.
void WriteSchedule(const IDXSCHEDULE& schedule, const SYSTEMTIME& last, JsonWriter* json) {
  json->BeginObject();
  json->StringField("words", ScheduleWords(schedule));
  const Due due = NextDue(schedule, last);
  json->Key("next_due");
  // "next_due" has three forms: null when nothing will fall due, the string "now" when the run is
  // due at once, and otherwise an ISO time.
  if (due.kind == Due::kNever) json->Null();
  else json->String(due.kind == Due::kAtOnce ? "now" : IsoText(due.at));
  json->NumberField("mode", schedule.Mode);
  json->NumberField("interval", schedule.Interval);
  char at[16];
  // Hour 9 and minute 5 give "09:05". Even two full 16-bit values need only 12 bytes with the
  // colon and the terminator, so 16 are enough.
  std::snprintf(at, sizeof(at), "%02u:%02u", schedule.Time.wHour, schedule.Time.wMinute);
  json->StringField("time", at);
  json->EndObject();
}

}  // namespace

// The name and description open the entry, and the lines after it are indented by nine spaces,
// which keeps entries apart in a list.
std::string ShortText(const CIDXDEF& definition) {
  std::string out = Text(definition.ShortIndexName) + "  " + Text(definition.IndexDescription) + "\n";
  out += "         folders: " + FolderList(definition) + "\n";
  out += "         updated " + TimeText(definition.LastUpdate) + ", rebuilt " +
         TimeText(definition.LastRebuild) + "\n";
  // Each schedule is paired with the time of its own kind of run; swapping LastUpdate and
  // LastRebuild would give wrong due times.
  out += "         update " + ScheduleText(definition.ScheduledUpdate, definition.LastUpdate) +
         "; rebuild " + ScheduleText(definition.ScheduledRebuild, definition.LastRebuild) + "\n";
  out += "         " + StateText(ReadIndexFigures(definition)) + "\n";
  return out;
}

std::string FullText(const CIDXDEF& definition) {
  std::string out;
  Line(&out, "short name:", Text(definition.ShortIndexName));
  Line(&out, "description:", Text(definition.IndexDescription));
  Line(&out, "folders:", FolderList(definition));
  Line(&out, "types:", PatternList(definition, Patterns::kTypes));
  Line(&out, "excluded types:", PatternList(definition, Patterns::kExcludedTypes));
  Line(&out, "excluded folders:", PatternList(definition, Patterns::kExcludedFolders));
  Line(&out, "words:", WordsText(definition));
  // Bit 2 of Sensitivity stands for case and bit 1 for accents, so a value of 3 shows both as
  // sensitive. WriteJson tests the same bits and must stay in step.
  Line(&out, "case:", (definition.Sensitivity & 2) ? "sensitive" : "insensitive");
  Line(&out, "accents:", (definition.Sensitivity & 1) ? "sensitive" : "insensitive");
  Line(&out, "binary files:", definition.ScanBinaryFiles ? "read" : "not read");
  Line(&out, "index folder:", Text(definition.IndexDir));
  Line(&out, "definition file:", Text(definition.DataFileName));
  Line(&out, "last update:", TimeText(definition.LastUpdate));
  Line(&out, "last rebuild:", TimeText(definition.LastRebuild));
  Line(&out, "index:", StateText(ReadIndexFigures(definition)));
  Line(&out, "update schedule:", ScheduleText(definition.ScheduledUpdate, definition.LastUpdate));
  Line(&out, "rebuild schedule:",
       ScheduleText(definition.ScheduledRebuild, definition.LastRebuild));
  return out;
}

// Writes exactly one complete object and nothing around it, so the caller can place it wherever a
// JSON value may stand.
void WriteJson(const CIDXDEF& definition, JsonWriter* json) {
  json->BeginObject();
  json->StringField("name", Text(definition.ShortIndexName));
  json->StringField("description", Text(definition.IndexDescription));
  json->Key("locations");
  json->BeginArray();
  for (const FileSpec& spec : ReadSpecs(definition.FileLocationSet)) {
    json->BeginObject();
    json->StringField("path", spec.text);
    json->BoolField("subfolders", (spec.flags & kFileSpecSubfolders) != 0);
    json->BoolField("excluded", (spec.flags & kFileSpecExclude) != 0);
    json->EndObject();
  }
  json->EndArray();
  // Pairs each field name with its kind, so one loop writes all three arrays. A kind without
  // patterns still gets its field, as an empty array.
  const std::pair<const char*, Patterns> kPatternFields[] = {
      {"types", Patterns::kTypes},
      {"excluded_types", Patterns::kExcludedTypes},
      {"excluded_folders", Patterns::kExcludedFolders}};
  for (const auto& field : kPatternFields) {
    json->Key(field.first);
    json->BeginArray();
    for (const std::string& pattern : PatternsOf(definition, field.second)) json->String(pattern);
    json->EndArray();
  }
  json->StringField("words", WordsText(definition));
  json->BoolField("case_sensitive", (definition.Sensitivity & 2) != 0);
  json->BoolField("accent_sensitive", (definition.Sensitivity & 1) != 0);
  json->BoolField("scan_binary", definition.ScanBinaryFiles != 0);
  json->StringField("index_dir", Text(definition.IndexDir));
  json->StringField("index_location", Text(definition.IndexLocation));
  json->StringField("definition_file", Text(definition.DataFileName));
  json->Key("last_update");
  WriteTime(definition.LastUpdate, json);
  json->Key("last_rebuild");
  WriteTime(definition.LastRebuild, json);
  json->Key("scheduled_update");
  WriteSchedule(definition.ScheduledUpdate, definition.LastUpdate, json);
  json->Key("scheduled_rebuild");
  WriteSchedule(definition.ScheduledRebuild, definition.LastRebuild, json);
  // Read once, so that the file count and the size come from the same reading.
  const IndexFigures figures = ReadIndexFigures(definition);
  json->Key("files");
  // Null keeps "not counted yet" distinct from a count of 0.
  if (figures.files_known) json->Number(static_cast<int64_t>(figures.files));
  else json->Null();
  json->NumberField("size_bytes", static_cast<int64_t>(figures.bytes));
  json->EndObject();
}

}  // namespace idx
