#include "definition_view.h"

#include <cstdio>

#include "baseutil/cfilestr.h"
#include "definitions.h"
#include "file_specs.h"
#include "schedule.h"

namespace idx {
namespace {

std::string Text(const CSTRING& text) { return static_cast<const char*>(text); }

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

std::string PatternList(const CIDXDEF& definition, bool excluded) {
  std::string list;
  for (const FileSpec& spec : ReadSpecs(definition.FileTypeSet)) {
    if (((spec.flags & kFileSpecExclude) != 0) != excluded) continue;
    if (!list.empty()) list += ", ";
    list += spec.text;
  }
  return list.empty() ? "none" : list;
}

// "every 3 days 12:30, due 2026-12-28 12:30".
std::string ScheduleText(const IDXSCHEDULE& schedule, const SYSTEMTIME& last) {
  LocalMinute now = 0;
  std::string ignored;
  Now(&now, &ignored);
  return ScheduleWords(schedule) + ", " + DueText(NextDue(schedule, last), now);
}

void Line(std::string* out, const char* label, const std::string& value) {
  char head[32];
  std::snprintf(head, sizeof(head), "%-18s", label);
  *out += head + value + "\n";
}

void WriteTime(const SYSTEMTIME& time, JsonWriter* json) {
  std::string text = IsoTimeText(time);
  if (text.empty()) json->Null();
  else json->String(text);
}

void WriteSchedule(const IDXSCHEDULE& schedule, const SYSTEMTIME& last, JsonWriter* json) {
  json->BeginObject();
  json->StringField("words", ScheduleWords(schedule));
  const Due due = NextDue(schedule, last);
  json->Key("next_due");
  if (due.kind == Due::kNever) json->Null();
  else json->String(due.kind == Due::kAtOnce ? "now" : IsoText(due.at));
  json->NumberField("mode", schedule.Mode);
  json->NumberField("interval", schedule.Interval);
  char at[16];
  std::snprintf(at, sizeof(at), "%02u:%02u", schedule.Time.wHour, schedule.Time.wMinute);
  json->StringField("time", at);
  json->EndObject();
}

}  // namespace

std::string ShortText(const CIDXDEF& definition) {
  std::string out = Text(definition.ShortIndexName) + "  " + Text(definition.IndexDescription) + "\n";
  out += "         folders: " + FolderList(definition) + "\n";
  out += "         updated " + TimeText(definition.LastUpdate) + ", rebuilt " +
         TimeText(definition.LastRebuild) + "\n";
  out += "         update " + ScheduleText(definition.ScheduledUpdate, definition.LastUpdate) +
         "; rebuild " + ScheduleText(definition.ScheduledRebuild, definition.LastRebuild) + "\n";
  return out;
}

std::string FullText(const CIDXDEF& definition) {
  std::string out;
  Line(&out, "short name:", Text(definition.ShortIndexName));
  Line(&out, "description:", Text(definition.IndexDescription));
  Line(&out, "folders:", FolderList(definition));
  Line(&out, "types:", PatternList(definition, false));
  Line(&out, "excluded types:", PatternList(definition, true));
  Line(&out, "case:", (definition.Sensitivity & 2) ? "sensitive" : "insensitive");
  Line(&out, "accents:", (definition.Sensitivity & 1) ? "sensitive" : "insensitive");
  Line(&out, "binary files:", definition.ScanBinaryFiles ? "read" : "not read");
  Line(&out, "index folder:", Text(definition.IndexDir));
  Line(&out, "definition file:", Text(definition.DataFileName));
  Line(&out, "last update:", TimeText(definition.LastUpdate));
  Line(&out, "last rebuild:", TimeText(definition.LastRebuild));
  Line(&out, "update schedule:", ScheduleText(definition.ScheduledUpdate, definition.LastUpdate));
  Line(&out, "rebuild schedule:",
       ScheduleText(definition.ScheduledRebuild, definition.LastRebuild));
  return out;
}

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
  for (bool excluded : {false, true}) {
    json->Key(excluded ? "excluded_types" : "types");
    json->BeginArray();
    for (const FileSpec& spec : ReadSpecs(definition.FileTypeSet)) {
      if (((spec.flags & kFileSpecExclude) != 0) == excluded) json->String(spec.text);
    }
    json->EndArray();
  }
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
  json->EndObject();
}

}  // namespace idx
