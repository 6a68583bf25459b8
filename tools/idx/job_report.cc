/*
 * Times a job, ends it through the session and prints its summary as one line of text or JSON.
 * RunReportedJob drives this: after the job it calls EndJob, then passes the engine's totals, the
 * session's last notices and the measured size to SummaryText or SummaryJson. EndJob has to come
 * first, because last_notices() speaks of the job it last ended. The two summary functions only
 * build strings and need no session.
 */
#include "job_report.h"

#include <chrono>
#include <cstdio>

#include "exit_status.h"
#include "index_figures.h"
#include "json_writer.h"
#include "paths.h"
#include "user_text.h"

namespace idx {
namespace {

// Unreadable paths named in the line; the rest are in the list file.
constexpr size_t kNamedAtMost = 3;

// Any job other than a create or a rebuild is named "update".
const char* JobName(Job job) {
  switch (job) {
    case Job::kCreate: return "create";
    case Job::kRebuild: return "rebuild";
    default: return "update";
  }
}

// Rounded to one decimal: 12345 ms become "12.3 s", and 40 ms become "0.0 s".
std::string SecondsText(int64_t milliseconds) {
  char text[32];
  std::snprintf(text, sizeof(text), "%.1f s", static_cast<double>(milliseconds) / 1000);
  return text;
}

// Five unreadable paths read "5 unreadable ('a', 'b', 'c' and 2 more; all in '...')". With none
// the text stops at "0 unreadable", even when the job passed over paths for another reason.
std::string UnreadableText(const JobNotices& notices, const std::string& folder) {
  const std::vector<std::string>& paths = notices.unreadable_paths();
  std::string text = std::to_string(paths.size()) + " unreadable";
  if (paths.empty()) return text;
  text += " (";
  for (size_t i = 0; i < paths.size() && i < kNamedAtMost; ++i) {
    text += (i == 0 ? "'" : ", '") + Printable(paths[i]) + "'";
  }
  if (paths.size() > kNamedAtMost) text += " and " + std::to_string(paths.size() - kNamedAtMost) + " more";
  // Some path is unreadable here, so the list name is empty only when the folder is unknown.
  const std::string list = notices.ListFile(folder);
  if (!list.empty()) text += "; all in '" + Printable(list) + "'";
  return text + ")";
}

}  // namespace

std::string SummaryText(const _CINDEX_JOBTOTALS& totals, const JobNotices& notices,
                        const std::string& folder, uint64_t index_bytes, int64_t milliseconds) {
  std::string text = ": " + std::to_string(totals.filesSeen) + " files seen, " +
                     std::to_string(totals.filesNew) + " new, " +
                     std::to_string(totals.filesChanged) + " changed, " +
                     std::to_string(totals.filesRemoved) + " removed, " +
                     UnreadableText(notices, folder) + "; ";
  // Without completion the file count is left out and only the size is given; the JSON form has
  // null for "files" then.
  if (totals.completed != 0) {
    text += "the index holds " + std::to_string(totals.filesInIndex) +
            (totals.filesInIndex == 1 ? " file" : " files") + " in ";
  } else {
    text += "the index takes ";
  }
  return text + SizeText(index_bytes) + "; " + SecondsText(milliseconds);
}

std::string SummaryJson(const JobTarget& target, const _CINDEX_JOBTOTALS& totals,
                        const JobNotices& notices, uint64_t index_bytes, int64_t milliseconds) {
  JsonWriter json;
  json.BeginObject();
  json.StringField("job", JobName(target.job));
  json.StringField("name", target.name);
  json.StringField("description", target.description);
  json.NumberField("seen", totals.filesSeen);
  json.NumberField("new", totals.filesNew);
  json.NumberField("changed", totals.filesChanged);
  json.NumberField("removed", totals.filesRemoved);
  // This is the full count, while the array below stops at kNamedAtMost: with five unreadable
  // paths it says 5 beside three names, and a script finds the rest through "passed_over_list".
  json.NumberField("unreadable", static_cast<int64_t>(notices.unreadable_paths().size()));
  json.Key("unreadable_paths");
  json.BeginArray();
  for (size_t i = 0; i < notices.unreadable_paths().size() && i < kNamedAtMost; ++i) {
    json.String(notices.unreadable_paths()[i]);
  }
  json.EndArray();
  json.Key("passed_over_list");
  const std::string list = notices.ListFile(target.folder);
  // Exactly one value must follow the key, so the null is written explicitly when there is no
  // list.
  if (list.empty()) json.Null();
  else json.String(list);
  json.BoolField("locations_unreachable", notices.unreachable());
  json.Key("files");
  if (totals.completed != 0) json.Number(totals.filesInIndex);
  else json.Null();
  json.NumberField("size_bytes", static_cast<int64_t>(index_bytes));
  json.NumberField("milliseconds", milliseconds);
  json.EndObject();
  return json.Text();
}

int RunReportedJob(IndexSession* session, const JobTarget& target, const std::string& head,
                   const std::function<CINDEXERR()>& run) {
  // A steady clock, so that a change of the system time during the job cannot distort the
  // duration.
  const auto start = std::chrono::steady_clock::now();
  const CINDEXERR result = run();
  // Taken before EndJob, so the time covers the job alone and not its warnings or the measuring of
  // the folder.
  const int64_t milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now() - start)
                                   .count();
  const int status = session->EndJob(target.job, result, target.name, target.folder);
  // A failed or cancelled job ends here without a summary; unreachable locations still get one,
  // and their status is returned at the end.
  if (status != kExitOk && status != kExitLocationsUnreachable) return status;
  // Zeroed first, so that a field the call leaves alone reads as 0.
  _CINDEX_JOBTOTALS totals{};
  session->index().GetJobTotals(&totals);
  const uint64_t bytes = FilesSizeOnDisk(target.folder);
  if (target.json) {
    std::printf("%s\n", SummaryJson(target, totals, session->last_notices(), bytes, milliseconds).c_str());
  } else {
    std::printf("%s%s\n", head.c_str(),
                SummaryText(totals, session->last_notices(), target.folder, bytes, milliseconds).c_str());
  }
  return status;
}

}  // namespace idx
