// idx search: one search over the named indexes (all of them by default),
// printed best first with the hit counts that the engine reports per file.
#include <cstdio>
#include <set>

#include "baseutil/cfilestr.h"
#include "baseutil/clist.h"
#include "command_args.h"
#include "commands.h"
#include "definitions.h"
#include "exit_status.h"
#include "file_specs.h"
#include "index_session.h"
#include "index_by_index_search.h"
#include "json_writer.h"
#include "match_mode.h"
#include "messages.h"
#include "user_text.h"

namespace idx {
namespace {

// The engine's request field and its filter expression hold 255 characters
// each; the library would cut a longer one silently, and the search would
// look for something else or in other files.
constexpr size_t kMaxRequest = 255;
constexpr size_t kMaxFilter = 255;

const std::vector<OptionDef> kOptions = {
    {"index", 'i', true},     {"prefix", 0, false}, {"suffix", 0, false},
    {"substring", 0, false},  {"types", 0, true},   {"in", 0, true},
    {"json", 0, false},
};

struct SearchPlan {
  std::string request;  // with the match mode applied
  CFILESTR index_names;
  std::vector<std::string> names;  // short names, in search order
  bool restricted = false;
  CFILESTR types;
  CFILESTR folders;
};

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

// The length of the filter expression that the engine gets for the name
// patterns of `types`: xfilter(name "P1" name "P2" ...).
size_t FilterLength(const CFILESTR& types) {
  std::vector<FileSpec> specs = ReadSpecs(types);
  size_t length = std::string("xfilter()").size();
  for (const FileSpec& spec : specs) length += std::string("name \"\"").size() + spec.text.size();
  if (specs.size() > 1) length += specs.size() - 1;
  return length;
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
  return ChooseIndexes(parsed, plan);
}

void PrintJson(const SearchPlan& plan, const SearchOutcome& outcome) {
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
  for (const FoundFile& file : outcome.files) {
    json.BeginObject();
    json.StringField("path", file.path);
    json.NumberField("hits", file.hits);
    json.EndObject();
  }
  json.EndArray();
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
  SearchQuery query;
  query.request = plan.request;
  // The match mode is already in the request, word by word.
  if (plan.restricted) {
    query.type_set = plan.types;
    query.location_set = plan.folders;
  }
  SearchOutcome outcome = SearchIndexByIndex(&session, query, plan.names);
  session.ClearProgress();
  if (outcome.failure != CINDEXERR_OK) {
    // The index it stopped at is named, so that its cause can be found.
    return ReportJobResult(Job::kSearch, outcome.failure, outcome.failed_index);
  }
  status = ReportSkippedAndStale(outcome, plan.names.size() - outcome.deleted.size());
  if (parsed.Has("json")) {
    PrintJson(plan, outcome);
  } else if (status == kExitOk) {
    // Names are shown with their control characters escaped, as in every
    // message: a name must not drive the terminal or break the line.
    for (const FoundFile& file : outcome.files) {
      std::printf("%6ld  %s\n", file.hits, Printable(file.path).c_str());
    }
    long found = static_cast<long>(outcome.files.size());
    std::printf("%ld file%s found, %ld hit%s\n", found, found == 1 ? "" : "s", outcome.hits,
                outcome.hits == 1 ? "" : "s");
  }
  if (status != kExitOk) return status;
  return outcome.files.empty() ? kExitNothingFound : kExitOk;
}

}  // namespace idx
