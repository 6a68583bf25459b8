// idx: the command-line host of the indexing library. It makes, maintains
// and searches indexes through CINDEX, reads definitions through CIDXDEF,
// and uses the user's registry store ($IDXLIB_REGISTRY when set).
#include <errno.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "commands.h"
#include "console.h"
#include "exit_status.h"
#include "help.h"
#include "interrupt.h"
#include "messages.h"

namespace {

struct Command {
  const char* name;
  int (*run)(const idx::Args&);
  // Jobs that the engine runs with callbacks, or that must not stop half
  // way: a signal is turned into a clean stop. Other commands keep the
  // default and simply end.
  bool catches_interrupts;
};

const Command kCommands[] = {
    {"create", idx::RunCreate, true},     {"update", idx::RunUpdate, true},
    {"edit", idx::RunEdit, true},
    {"rebuild", idx::RunRebuild, true},   {"delete", idx::RunDelete, true},
    {"check", idx::RunCheck, true},
    {"search", idx::RunSearch, true},     {"list", idx::RunList, false},
    {"show", idx::RunShow, false},        {"which", idx::RunWhich, false},
    {"basedir", idx::RunBasedir, false},  {"scheduler", idx::RunScheduler, false},
    {"schedule", idx::RunSchedule, true}, {"run-due", idx::RunRunDue, true},
    {"watch", idx::RunWatch, true},
};

const Command* FindCommand(const std::string& name) {
  for (const Command& entry : kCommands) {
    if (name == entry.name) return &entry;
  }
  return nullptr;
}

// Runs the command line; returns the exit status.
int Run(int argc, char** argv) {
  if (argc < 2) {
    std::fputs(idx::GeneralHelp(), stderr);
    return idx::kExitUsage;
  }
  std::string command = argv[1];
  if (command == "--help" || command == "-h") return idx::PrintHelp("");
  if (command == "--version") {
    std::printf("idx 0.1.0\n");
    return idx::kExitOk;
  }
  if (command == "help") {
    std::string topic = argc > 2 ? argv[2] : "";
    if (!topic.empty() && FindCommand(topic) == nullptr) {
      return idx::UsageError("", "unknown command '" + topic + "'");
    }
    return idx::PrintHelp(topic);
  }
  const Command* entry = FindCommand(command);
  if (entry == nullptr) {
    bool option = command.size() > 1 && command[0] == '-';
    return idx::UsageError("", std::string(option ? "unknown option '" : "unknown command '") +
                                   command + "'");
  }
  // A signal from now on stops the running job through its callbacks
  // instead of killing the process in the middle of a write.
  if (entry->catches_interrupts) idx::CatchInterrupts();
  return entry->run(idx::Args(argv + 2, argv + argc));
}

// Writes out what stdout still holds and returns the exit status. A result
// that could not be written is no success: status 3 with one line on
// stderr. A reader that went away (`idx search x | head -1`) ends idx
// quietly, with the status a shell shows for a program ended by SIGPIPE,
// also when SIGPIPE is ignored. A failure already reported keeps its status.
int FinishOutput(int status) {
  errno = 0;
  bool flushed = std::fflush(stdout) == 0;
  int error = errno;
  if (flushed && !std::ferror(stdout)) return status;
  if (status != idx::kExitOk && status != idx::kExitNothingFound) return status;
  if (idx::OutputReaderGone(error)) return idx::ReaderGoneStatus();
  std::string reason = error != 0 ? std::strerror(error) : "a write to it failed";
  return idx::Fail(idx::kExitFailed, "the output could not be written in full (" + reason +
                                         "); check where it goes");
}

}  // namespace

int main(int argc, char** argv) { return FinishOutput(Run(argc, argv)); }
