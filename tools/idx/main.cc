// idx: the command-line host of the indexing library. It makes, maintains
// and searches indexes through CINDEX, reads definitions through CIDXDEF,
// and uses the user's registry store ($IDXLIB_REGISTRY when set).
#include <cstdio>
#include <cstring>
#include <string>

#include "commands.h"
#include "exit_status.h"
#include "help.h"
#include "interrupt.h"
#include "messages.h"
#include "registry_store.h"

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
    {"rebuild", idx::RunRebuild, true},   {"delete", idx::RunDelete, true},
    {"search", idx::RunSearch, true},     {"list", idx::RunList, false},
    {"show", idx::RunShow, false},        {"which", idx::RunWhich, false},
    {"basedir", idx::RunBasedir, false},  {"scheduler", idx::RunScheduler, false},
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs(idx::GeneralHelp(), stderr);
    return idx::kExitUsage;
  }
  std::string command = argv[1];
  if (command == "--help" || command == "-h") return idx::PrintHelp("");
  if (command == "help") return idx::PrintHelp(argc > 2 ? argv[2] : "");
  if (command == "--version") {
    std::printf("idx 0.1.0\n");
    return idx::kExitOk;
  }
  idx::Args args(argv + 2, argv + argc);
  for (const Command& entry : kCommands) {
    if (command == entry.name) {
      // A signal from now on stops the running job through its callbacks
      // instead of killing the process in the middle of a write.
      if (entry.catches_interrupts) idx::CatchInterrupts();
      // Help needs no store; the store is checked before anything else.
      bool help = false;
      for (size_t i = 0; i < args.size() && args[i] != "--"; ++i) {
        help = help || args[i] == "--help" || args[i] == "-h";
      }
      int status = help ? idx::kExitOk : idx::CheckRegistryStore();
      if (status == idx::kExitOk) status = entry.run(args);
      std::fflush(stdout);
      return status;
    }
  }
  return idx::UsageError("", "unknown command '" + command + "'");
}
