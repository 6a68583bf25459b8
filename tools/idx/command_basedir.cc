// idx basedir: shows or sets the index base directory, the library's
// working folder and the default home of new indexes.
#include <cstdio>

#include "command_line.h"
#include "commands.h"
#include "exit_status.h"
#include "help.h"
#include "idxlib/cidxreg.h"
#include "messages.h"
#include "paths.h"

namespace idx {

int RunBasedir(const Args& args) {
  ParsedArgs parsed;
  std::string error;
  if (!ParseArgs(args, {}, &parsed, &error)) return UsageError("basedir", error);
  if (parsed.HelpWanted()) return PrintHelp("basedir");
  if (parsed.Positionals().size() > 1) return UsageError("basedir", "give at most one DIR");
  CIDXREG registry;
  if (!registry.IsValid()) return Fail(kExitFailed, "the index registry cannot be used");
  if (parsed.Positionals().empty()) {
    std::string base = static_cast<const char*>(registry.GetIndexBaseDir());
    if (base.empty()) {
      return Fail(kExitFailed, "no index base directory is stored and none could be set; "
                               "set one with 'idx basedir DIR'");
    }
    std::printf("%s\n", base.c_str());
    return kExitOk;
  }
  std::string folder = MakeAbsolute(parsed.Positionals()[0]);
  for (unsigned char c : folder) {
    if (c < 0x20 || c == 0x7F) {
      return UsageError("basedir", "the folder's path may not hold control characters");
    }
  }
  if (folder.empty() || !MakeFolders(folder, &error)) {
    return Fail(kExitFailed, "the index base directory cannot be made: " + error);
  }
  if (!registry.SetIndexBaseDir(folder.c_str())) {
    return Fail(kExitFailed, "the index base directory cannot be stored; check that the "
                             "registry store can be written");
  }
  std::printf("%s\n", folder.c_str());
  return kExitOk;
}

}  // namespace idx
