// idx basedir: shows or sets the index base directory, the library's
// working folder and the default home of new indexes.
#include <cstdio>

#include "command_args.h"
#include "commands.h"
#include "exit_status.h"
#include "idxlib/cidxreg.h"
#include "messages.h"
#include "paths.h"
#include "registry_store.h"
#include "user_text.h"

namespace idx {

// With no DIR this prints the stored folder; with one it prints the absolute path that was stored,
// not the text as typed.
int RunBasedir(const Args& args) {
  ParsedArgs parsed;
  int status = kExitOk;
  if (!StartCommand("basedir", args, {}, &parsed, &status)) return status;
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
  const std::string& given = parsed.Positionals()[0];
  // Tested before MakeAbsolute, whose own empty result is reported below as an unreadable working
  // folder.
  if (given.empty()) return UsageError("basedir", "the folder is empty");
  std::string folder = MakeAbsolute(given);
  if (folder.empty()) return Fail(kExitFailed, "the working folder cannot be read");
  // The absolute path is tested, not just DIR, so a control character that came in from the
  // working folder is refused too.
  if (HoldsControl(folder)) {
    return UsageError("basedir", "the folder's path may not hold control characters");
  }
  std::string error;
  // The folder is made before it is stored, so a failure here leaves the stored setting as it was.
  // If storing fails afterwards, the new folder stays on disk.
  if (!MakeFolders(folder, &error)) {
    return Fail(kExitFailed, "the index base directory cannot be made: " + error);
  }
  if (!registry.SetIndexBaseDir(folder.c_str())) {
    const std::string cause = RegistryWriteProblem();
    return Fail(kExitFailed, "the index base directory cannot be stored; " +
                                 (cause.empty() ? "check that the registry store can be written"
                                                : cause));
  }
  std::printf("%s\n", folder.c_str());
  return kExitOk;
}

}  // namespace idx
