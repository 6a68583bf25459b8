// idx search: one search over the named indexes (all of them by default),
// or over folders without an index, printed best first with the hit counts
// that the engine reports per file and, for the first files, the lines
// where the request matches.
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>

#include "baseutil/cfilestr.h"
#include "baseutil/clist.h"
#include "command_args.h"
#include "commands.h"
#include "console.h"
#include "definitions.h"
#include "exit_status.h"
#include "file_specs.h"
#include "index_session.h"
#include "index_by_index_search.h"
#include "json_writer.h"
#include "match_mode.h"
#include "messages.h"
#include "result_lines.h"
#include "search_limits.h"
#include "stale_results.h"
#include "unindexed_search.h"
#include "user_text.h"

namespace idx {
namespace {

const std::vector<OptionDef> kOptions = {
    {"index", 'i', true},     {"prefix", 0, false}, {"suffix", 0, false},
    {"substring", 0, false},  {"types", 0, true},   {"in", 0, true},
    {"json", 0, false},       {"context", 'C', true}, {"files-only", 'l', false},
    {"color", 0, true},       {"context-files", 0, true}, {"context-matches", 0, true},
    {"no-index", 0, false},
};

// The lines shown by default: for the first 50 files, up to 5 matching
// lines each.
constexpr size_t kDefaultContextFiles = 50;
constexpr size_t kDefaultContextMatches = 5;
constexpr size_t kMaxCount = 1000000;

struct SearchPlan {
  std::string request;  // with the match mode applied
  CFILESTR index_names;
  std::vector<std::string> names;  // short names, in search order
  bool restricted = false;
  CFILESTR types;
  CFILESTR folders;
  bool no_index = false;  // search the folders' files without an index
  bool show_lines = false;
  size_t context = 0;  // lines around each matching line
  size_t context_files = kDefaultContextFiles;
  size_t context_matches = kDefaultContextMatches;
  bool color = false;
};

// What idx knows of each index searched, for the lines and the marks of
// its files.
struct IndexFacts {
  long sensitivity = 1;
  bool updated = false;  // update_ended holds when its last update ended
  int64_t update_ended = 0;
};

// A count given on the command line: digits only, at most kMaxCount.
bool ReadCount(const std::string& text, size_t* count) {
  if (text.empty() || text.size() > 7 || text.find_first_not_of("0123456789") != std::string::npos) {
    return false;
  }
  *count = std::strtoul(text.c_str(), nullptr, 10);
  return *count <= kMaxCount;
}

// The display options: context lines, their bounds and colour.
int PlanDisplay(const ParsedArgs& parsed, SearchPlan* plan) {
  if (parsed.Has("context") && parsed.Has("files-only")) {
    return UsageError("search", "give --context or --files-only, not both");
  }
  const struct {
    const char* option;
    size_t* count;
  } counts[] = {{"context", &plan->context},
                {"context-files", &plan->context_files},
                {"context-matches", &plan->context_matches}};
  for (const auto& c : counts) {
    if (parsed.Has(c.option) && !ReadCount(parsed.Value(c.option), c.count)) {
      return UsageError("search", std::string("--") + c.option +
                                      " takes a count from 0 to " + std::to_string(kMaxCount));
    }
  }
  // One line around each match on a terminal; scripts ask for lines.
  if (parsed.Has("context")) {
    plan->show_lines = true;
  } else if (!parsed.Has("files-only") && OutputIsTerminal()) {
    plan->show_lines = true;
    plan->context = 1;
  }
  const std::string when = parsed.Has("color") ? parsed.Value("color") : "auto";
  if (when == "always") {
    plan->color = true;
  } else if (when == "auto") {
    plan->color = OutputIsTerminal() && std::getenv("NO_COLOR") == nullptr;
  } else if (when != "never") {
    return UsageError("search", "--color takes auto, always or never");
  }
  return kExitOk;
}

// Fills plan->names from the -i options (each resolved) or from every
// registered definition. Returns an exit status.
int ChooseIndexes(const ParsedArgs& parsed, SearchPlan* plan) {
  std::set<std::string> seen;
  if (parsed.Values("index").empty()) {
    for (const std::unique_ptr<CIDXDEF>& definition : ReadAllDefinitions()) {
      plan->names.push_back(static_cast<const char*>(definition->ShortIndexName));
    }
    if (plan->names.empty()) {
      return Fail(kExitNoSuchIndex, "there are no indexes to search; make one with 'idx create'");
    }
  } else {
    for (const std::string& given : parsed.Values("index")) {
      CIDXDEF definition;
      int status = ResolveIndex(given, &definition);
      if (status != kExitOk) return status;
      std::string name = static_cast<const char*>(definition.ShortIndexName);
      if (seen.insert(name).second) plan->names.push_back(name);
    }
  }
  for (const std::string& name : plan->names) {
    if (!plan->index_names.AppendFileSpec(name.c_str(), 0)) {
      return Fail(kExitFailed, "the index name " + name + " cannot be passed to the search");
    }
  }
  return kExitOk;
}

int Plan(const ParsedArgs& parsed, SearchPlan* plan) {
  if (parsed.Positionals().size() != 1) {
    return UsageError("search", "give one REQUEST (quote it when it has blanks)");
  }
  const std::string& given = parsed.Positionals()[0];
  int modes = parsed.Has("prefix") + parsed.Has("suffix") + parsed.Has("substring");
  if (modes > 1) return UsageError("search", "give only one of --prefix, --suffix, --substring");
  MatchMode mode = MatchMode::kExact;
  if (parsed.Has("prefix")) mode = MatchMode::kPrefix;
  if (parsed.Has("suffix")) mode = MatchMode::kSuffix;
  if (parsed.Has("substring")) mode = MatchMode::kSubstring;
  if (given.find_first_not_of(" \t") == std::string::npos) {
    return UsageError("search", "the request is empty");
  }
  // The library's match modes would put the wildcard at the ends of the
  // whole text ("gpl OR bsd*"); idx puts it on every term and searches the
  // result as written (match mode 0).
  plan->request = ApplyMatchMode(given, mode);
  if (plan->request.size() > kMaxRequest) {
    const size_t stars = plan->request.size() - given.size();
    return UsageError("search", "the request is " + std::to_string(given.size()) +
                                    " characters long" +
                                    (stars != 0 ? " and its match mode adds " +
                                                      std::to_string(stars) + " wildcards"
                                                : std::string()) +
                                    "; at most " + std::to_string(kMaxRequest) + " fit");
  }
  std::string error;
  if (!AddPatterns(parsed.Values("types"), 0, &plan->types, &error)) {
    return UsageError("search", error);
  }
  size_t filter = FilterLength(plan->types);
  if (filter > kMaxFilter) {
    return UsageError("search", "the patterns of --types are too long: with their quotes they "
                                "take " + std::to_string(filter) + " of the " +
                                    std::to_string(kMaxFilter) + " characters a search can carry");
  }
  if (!AddFolders(parsed.Values("in"), kFileSpecSubfolders, &plan->folders, &error)) {
    return Fail(kExitFailed, error);
  }
  // The library restricts only when it gets both sets; an empty one stands
  // for "any name" and "anywhere".
  plan->restricted = parsed.Has("types") || parsed.Has("in");
  plan->no_index = parsed.Has("no-index");
  if (plan->no_index && (!parsed.Has("in") || parsed.Has("index"))) {
    return UsageError("search", "--no-index searches the folders given with --in DIR, and "
                                "no index (-i)");
  }
  return PlanDisplay(parsed, plan);
}

// True when the search is to go without an index: asked for, or no index
// is named and none covers any folder of --in.
bool SearchesWithoutIndex(const ParsedArgs& parsed, const SearchPlan& plan, const CINDEX& index) {
  if (plan.no_index) return true;
  if (!parsed.Has("in") || parsed.Has("index")) return false;
  for (const FileSpec& folder : ReadSpecs(plan.folders)) {
    if (!NoIndexCovers(index, folder.text)) return false;
  }
  return true;
}

std::map<std::string, IndexFacts> ReadIndexFacts() {
  std::map<std::string, IndexFacts> facts;
  for (const std::unique_ptr<CIDXDEF>& definition : ReadAllDefinitions()) {
    IndexFacts& f = facts[static_cast<const char*>(definition->ShortIndexName)];
    f.sensitivity = definition->Sensitivity;
    f.updated = UpdateEnded(definition->LastUpdate, &f.update_ended);
  }
  return facts;
}

// Each found file as shown: whether it changed since its index's last
// update, and its lines when they are to be shown.
struct ShownResult {
  bool changed = false;
  ResultLines lines;
};

std::vector<ShownResult> ShowResults(const IndexSession& session, const SearchPlan& plan,
                                     const SearchOutcome& outcome) {
  std::map<std::string, IndexFacts> facts = ReadIndexFacts();
  std::vector<ShownResult> shown(outcome.files.size());
  for (size_t i = 0; i < outcome.files.size(); ++i) {
    const FoundFile& file = outcome.files[i];
    auto known = facts.find(file.index);
    // Without an index the files are read as a default index reads them.
    long sensitivity = known != facts.end() ? known->second.sensitivity : 1;
    if (known != facts.end() && known->second.updated) {
      const int64_t ended = known->second.update_ended;
      shown[i].changed =
          file.modified_known ? file.modified >= ended : ChangedSince(file.path, ended);
    }
    if (plan.show_lines && i < plan.context_files) {
      shown[i].lines = ReadResultLines(session.index(), file.path, plan.request, sensitivity,
                                       plan.context, plan.context_matches);
    }
  }
  return shown;
}

// Warns of the found files changed since their index's last update.
void WarnOfChanged(const SearchOutcome& outcome, const std::vector<ShownResult>& shown) {
  std::map<std::string, long> changed;
  for (size_t i = 0; i < shown.size(); ++i) {
    if (shown[i].changed) ++changed[outcome.files[i].index];
  }
  for (const auto& index : changed) {
    Warn(std::to_string(index.second) + (index.second == 1 ? " file" : " files") +
         " found in index " + index.first + (index.second == 1 ? " has" : " have") +
         " changed since its last update (marked); run 'idx update " + index.first + "'");
  }
}

// Appends `hits` as a column of at least six characters, right-aligned.
void AppendHitsColumn(long hits, std::string* out) {
  char digits[24];
  const char* end = std::to_chars(digits, digits + sizeof digits, hits).ptr;
  const size_t length = static_cast<size_t>(end - digits);
  if (length < 6) out->append(6 - length, ' ');
  out->append(digits, length);
}

void PrintText(const SearchPlan& plan, const SearchOutcome& outcome,
               const std::vector<ShownResult>& shown) {
  // Names are shown with their control characters escaped, as in every
  // message: a name must not drive the terminal or break the line.
  std::string line;  // each file's line, made in one buffer and written whole
  for (size_t i = 0; i < outcome.files.size(); ++i) {
    const FoundFile& file = outcome.files[i];
    line.clear();
    AppendHitsColumn(file.hits, &line);
    line.append(2, ' ');
    if (HoldsControl(file.path)) {
      line.append(Printable(file.path));
    } else {
      line.append(file.path);
    }
    if (shown[i].changed) line.append("  (changed since the last update)");
    line.push_back('\n');
    std::fwrite(line.data(), 1, line.size(), stdout);
    const ResultLines& lines = shown[i].lines;
    for (const ShownLine& line : lines.lines) {
      if (line.starts_group) std::printf("--\n");
      std::printf("%s\n", FormatShownLine(line, plan.color).c_str());
    }
    if (!lines.lines.empty()) std::printf("\n");
  }
  long found = static_cast<long>(outcome.files.size());
  std::printf("%ld file%s found, %ld hit%s\n", found, found == 1 ? "" : "s", outcome.hits,
              outcome.hits == 1 ? "" : "s");
}

void PrintJsonLines(const ResultLines& lines, JsonWriter* json) {
  json->Key("lines");
  json->BeginArray();
  for (const ShownLine& line : lines.lines) {
    json->BeginObject();
    json->NumberField("line", line.number);
    json->StringField("text", line.text);
    json->BoolField("match", line.matches);
    json->Key("marks");
    json->BeginArray();
    for (const auto& mark : line.marks) {
      json->BeginArray();
      json->Number(static_cast<int64_t>(mark.first));
      json->Number(static_cast<int64_t>(mark.second));
      json->EndArray();
    }
    json->EndArray();
    json->EndObject();
  }
  json->EndArray();
  json->BoolField("more_lines", lines.more);
}

void PrintJson(const SearchPlan& plan, const SearchOutcome& outcome,
               const std::vector<ShownResult>& shown) {
  JsonWriter json;
  json.BeginObject();
  json.StringField("request", plan.request);
  json.Key("indexes");
  json.BeginArray();
  for (const std::string& name : plan.names) json.String(name);
  json.EndArray();
  bool busy = false;
  for (const SkippedIndex& index : outcome.skipped) busy |= index.result == CINDEXERR_INDEX_BUSY;
  json.BoolField("skipped_busy", busy);
  json.Key("skipped");
  json.BeginArray();
  for (const SkippedIndex& index : outcome.skipped) {
    json.BeginObject();
    json.StringField("name", index.name);
    json.StringField("reason", SkipReason(index.result));
    json.EndObject();
  }
  json.EndArray();
  json.NumberField("found", static_cast<long>(outcome.files.size()));
  json.NumberField("hits", outcome.hits);
  long stale = 0;
  for (const StaleIndex& index : outcome.stale) stale += index.files;
  json.NumberField("stale", stale);
  json.Key("update_due");
  json.BeginArray();
  for (const StaleIndex& index : outcome.stale) json.String(index.name);
  json.EndArray();
  json.Key("results");
  json.BeginArray();
  for (size_t i = 0; i < outcome.files.size(); ++i) {
    const FoundFile& file = outcome.files[i];
    json.BeginObject();
    json.StringField("path", file.path);
    json.NumberField("hits", file.hits);
    json.Key("index");
    if (file.index.empty()) {
      json.Null();
    } else {
      json.String(file.index);
    }
    json.BoolField("changed", shown[i].changed);
    if (shown[i].lines.read) PrintJsonLines(shown[i].lines, &json);
    json.EndObject();
  }
  json.EndArray();
  long changed = 0;
  for (const ShownResult& result : shown) changed += result.changed ? 1 : 0;
  json.NumberField("changed", changed);
  json.BoolField("no_index", plan.no_index);
  json.EndObject();
  std::printf("%s\n", json.Text().c_str());
}

}  // namespace

int RunSearch(const Args& args) {
  ParsedArgs parsed;
  int status = kExitOk;
  if (!StartCommand("search", args, kOptions, &parsed, &status)) return status;
  SearchPlan plan;
  status = Plan(parsed, &plan);
  if (status != kExitOk) return status;

  IndexSession session;
  status = session.Check(true);
  if (status != kExitOk) return status;
  plan.no_index = SearchesWithoutIndex(parsed, plan, session.index());
  if (!plan.no_index) {
    status = ChooseIndexes(parsed, &plan);
    if (status != kExitOk) return status;
  }
  SearchQuery query;
  query.request = plan.request;
  // The match mode is already in the request, word by word.
  if (plan.restricted) {
    query.type_set = plan.types;
    query.location_set = plan.folders;
  }
  SearchOutcome outcome;
  if (plan.no_index) {
    const auto start = std::chrono::steady_clock::now();
    outcome = SearchWithoutIndex(&session, query);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    session.ClearProgress();
    std::string folders;
    for (const FileSpec& folder : ReadSpecs(plan.folders)) {
      folders += (folders.empty() ? "" : ", ") + Printable(folder.text);
    }
    std::fprintf(stderr, "idx: no index was used: the files under %s were read in %.2f s\n",
                 folders.c_str(), seconds);
    if (outcome.failure != CINDEXERR_OK) return ReportJobResult(Job::kSearch, outcome.failure, "");
  } else {
    outcome = SearchIndexByIndex(&session, query, plan.names);
    session.ClearProgress();
    if (outcome.failure != CINDEXERR_OK) {
      // The index it stopped at is named, so that its cause can be found.
      return ReportJobResult(Job::kSearch, outcome.failure, outcome.failed_index);
    }
    status = ReportSkippedAndStale(outcome, plan.names.size() - outcome.deleted.size());
  }
  std::vector<ShownResult> shown = ShowResults(session, plan, outcome);
  if (status == kExitOk) WarnOfChanged(outcome, shown);
  if (parsed.Has("json")) {
    PrintJson(plan, outcome, shown);
  } else if (status == kExitOk) {
    PrintText(plan, outcome, shown);
  }
  if (status != kExitOk) return status;
  return outcome.files.empty() ? kExitNothingFound : kExitOk;
}

}  // namespace idx
