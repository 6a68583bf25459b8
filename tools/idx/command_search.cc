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
#include "json_writer.h"
#include "match_mode.h"
#include "messages.h"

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

void PrintJson(const SearchPlan& plan, const std::vector<FoundFile>& files, long found,
               long hits, bool busy) {
  JsonWriter json;
  json.BeginObject();
  json.StringField("request", plan.request);
  json.Key("indexes");
  json.BeginArray();
  for (const std::string& name : plan.names) json.String(name);
  json.EndArray();
  json.BoolField("skipped_busy", busy);
  json.NumberField("found", found);
  json.NumberField("hits", hits);
  json.Key("results");
  json.BeginArray();
  for (const FoundFile& file : files) {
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
  CLIST results;
  long found = 0;
  long hits = 0;
  CINDEXERR result = session.index().TextSearch(
      plan.request.c_str(), 0, plan.index_names,
      plan.restricted ? static_cast<const char*>(plan.types) : nullptr,
      plan.restricted ? static_cast<const char*>(plan.folders) : nullptr, &results, &found, &hits);
  std::string subject = plan.names.size() == 1 ? plan.names[0] : std::string();
  // A busy index was left out; what the others gave is the answer.
  bool busy = result == CINDEXERR_INDEX_BUSY;
  status = session.EndJob(Job::kSearch, busy ? CINDEXERR_OK : result, subject);
  if (status != kExitOk) return status;
  // The file-found reports come in the engine's ranking, most hits first,
  // and carry the hits; the listing that fills `results` holds the same
  // files without them and is only read when no report came.
  std::vector<FoundFile> files = session.found();
  if (files.empty()) {
    for (unsigned int i = 0; i < results.GetCount(); ++i) {
      const CSTRING* path = static_cast<const CSTRING*>(results.GetItem(i));
      if (path != nullptr) files.push_back(FoundFile{static_cast<const char*>(*path), 0});
    }
  }
  if (busy) {
    Warn("an index was left out because another update or rebuild is using it; search "
         "again when that has finished");
  }
  if (parsed.Has("json")) {
    PrintJson(plan, files, found, hits, busy);
  } else {
    for (const FoundFile& file : files) std::printf("%6ld  %s\n", file.hits, file.path.c_str());
    std::printf("%ld file%s found, %ld hit%s\n", found, found == 1 ? "" : "s", hits,
                hits == 1 ? "" : "s");
  }
  return files.empty() ? kExitNothingFound : kExitOk;
}

}  // namespace idx
