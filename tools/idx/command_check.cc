// idx check: the engine's check of one index or of every index, with what
// it found and what to run.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "command_args.h"
#include "commands.h"
#include "definitions.h"
#include "exit_status.h"
#include "index_session.h"
#include "messages.h"
#include "user_text.h"

namespace idx {
namespace {

// Room for the problems of one index; the engine names at most twenty.
constexpr unsigned int kReportBytes = 16384;

// Prints each line of the report indented on stdout, escaped.
void PrintProblems(const std::string& report) {
  size_t start = 0;
  while (start < report.size()) {
    size_t end = report.find('\n', start);
    if (end == std::string::npos) end = report.size();
    if (end > start) std::printf("  %s\n", Printable(report.substr(start, end - start)).c_str());
    start = end + 1;
  }
}

// Checks one index; its exit status.
int CheckOne(IndexSession* session, CIDXDEF* definition) {
  std::string name = static_cast<const char*>(definition->ShortIndexName);
  std::vector<char> report(kReportBytes, '\0');
  CINDEXERR result = session->index().CheckIndexFile(*definition, report.data(), kReportBytes);
  std::string problems = report.data();
  if (result >= CINDEXERR_OK) {
    std::printf("index %s is sound\n", name.c_str());
    return kExitOk;
  }
  if (result == CINDEXERR_ENGINE_3) {
    bool other_version = problems.find("unsupported version") != std::string::npos;
    std::printf("index %s is %s:\n", name.c_str(),
                other_version ? "of another version" : "damaged");
    PrintProblems(problems);
    return Fail(kExitIndexDamaged, "index " + name + " is " +
                                       (other_version ? "of another version" : "damaged") +
                                       "; run 'idx rebuild " + name + "' to make it anew");
  }
  return session->EndJob(Job::kCheck, result, name);
}

}  // namespace

int RunCheck(const Args& args) {
  ParsedArgs parsed;
  int status = kExitOk;
  std::vector<std::unique_ptr<CIDXDEF>> definitions;
  if (!StartCommand("check", args, {}, &parsed, &status)) return status;
  if (parsed.Positionals().size() > 1) return UsageError("check", "check takes at most one NAME");
  if (parsed.Positionals().empty()) {
    definitions = ReadAllDefinitions();
    if (definitions.empty()) {
      std::fprintf(stderr, "idx: no indexes yet; make one with 'idx create'\n");
      return kExitOk;
    }
  } else {
    definitions.emplace_back(new CIDXDEF);
    ParsedArgs named;
    if (!StartNamedIndexCommand("check", args, {}, &named, definitions[0].get(), &status)) {
      return status;
    }
  }
  IndexSession session;
  status = session.Check(true);
  if (status != kExitOk) return status;
  // Every index is checked; the status is damage when any is damaged,
  // else the first other failure.
  int worst = kExitOk;
  for (const std::unique_ptr<CIDXDEF>& definition : definitions) {
    int one = CheckOne(&session, definition.get());
    if (one >= kExitSignalBase) return one;
    if (one == kExitIndexDamaged || worst == kExitOk) worst = one == kExitOk ? worst : one;
  }
  return worst;
}

}  // namespace idx
