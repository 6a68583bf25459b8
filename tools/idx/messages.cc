#include "messages.h"

#include <cstdio>

#include "exit_status.h"
#include "file_access.h"
#include "idxlib/cidxdef.h"
#include "interrupt.h"
#include "registry_store.h"
#include "user_text.h"

namespace idx {
namespace {

const char* JobName(Job job) {
  switch (job) {
    case Job::kCreate: return "create";
    case Job::kUpdate: return "update";
    case Job::kRebuild: return "rebuild";
    case Job::kDelete: return "delete";
    case Job::kSearch: return "search";
    case Job::kCheck: return "check";
  }
  return "job";
}

std::string IndexText(const std::string& name) {
  return name.empty() ? "the index" : "index " + name;
}

std::string Cancelled(Job job, const std::string& name) {
  std::string what = std::string(JobName(job)) + " of " + IndexText(name) + " cancelled: ";
  switch (job) {
    case Job::kCreate:
      return what + "nothing was kept; run 'idx create' again to make it";
    case Job::kUpdate:
      return what + "the files read before the stop are in the index, the others as they "
                    "were before; run 'idx update " + name + "' to read the rest";
    case Job::kRebuild:
      return what + "the index and its definition are kept as they were; run 'idx rebuild " +
                    name + "' to build it anew";
    case Job::kDelete:
      return what + "run 'idx delete " + name + "' again";
    case Job::kCheck:
      return what + "run 'idx check " + name + "' again";
    case Job::kSearch:
      break;
  }
  return "search cancelled";
}

// The index folder of index `name`, or empty when it is not known.
std::string IndexFolderOf(const std::string& name) {
  CIDXDEF definition;
  if (name.empty() || !definition.Reg_ReadDefinition(name.c_str())) return std::string();
  return static_cast<const char*>(definition.IndexDir);
}

// The folder of index `name` and why it cannot be written, or empty.
std::string IndexFolderCause(const std::string& name) {
  const std::string folder = IndexFolderOf(name);
  const std::string problem = folder.empty() ? std::string() : WriteProblem(folder);
  if (problem.empty()) return std::string();
  return "its folder '" + folder + "' cannot be written: " + problem;
}

// A file of index `name` that cannot be read, and why, or empty.
std::string IndexFileCause(const std::string& name) {
  const std::string folder = IndexFolderOf(name);
  const std::string problem = folder.empty() ? std::string() : UnreadableFileIn(folder);
  return problem.empty() ? std::string() : "its " + problem;
}

// Why the engine could not use the store of index `name`, with what to do:
// a file there that may not be read, or a folder that may not be written.
// A job that only reads names an unreadable file first, one that writes
// the folder. Empty when neither is found.
std::string IndexStoreCause(Job job, const std::string& name) {
  const std::string file = IndexFileCause(name);
  const std::string folder = IndexFolderCause(name);
  const std::string file_text = file + "; fix its permissions";
  const std::string folder_text = folder + "; fix that (the engine writes there)";
  if (job == Job::kSearch || job == Job::kCheck) {
    if (!file.empty()) return file_text;
    if (!folder.empty()) return folder_text;
  } else {
    if (!folder.empty()) return folder_text;
    if (!file.empty()) return file_text;
  }
  return std::string();
}

// What stopped a failed job, found by looking: the registry store that
// every job but a search writes, then the index's own folder. Empty when
// neither shows a cause.
std::string FailureCause(Job job, const std::string& name) {
  if (job != Job::kSearch) {
    std::string registry = RegistryWriteProblem();
    if (!registry.empty()) return registry;
  }
  return IndexFolderCause(name);
}

int CancelStatus() {
  int signal = InterruptSignal();
  // Cancelled without a signal cannot come from idx's own callbacks; it is
  // reported as Ctrl-C would be.
  return kExitSignalBase + (signal != 0 ? signal : 2);
}

}  // namespace

int Fail(int status, const std::string& message) {
  std::fprintf(stderr, "idx: %s\n", Printable(message).c_str());
  return status;
}

void Warn(const std::string& message) {
  std::fprintf(stderr, "idx: warning: %s\n", Printable(message).c_str());
}

int UsageError(const std::string& command, const std::string& message) {
  std::string help = command.empty() ? "idx --help" : "idx " + command + " --help";
  return Fail(kExitUsage, message + " (see '" + help + "')");
}

int ReportJobResult(Job job, CINDEXERR result, const std::string& name) {
  if (result >= CINDEXERR_OK) {
    if (result == CINDEXERR_ENGINE_4) {
      Warn("some files could not be read and were left out of " + IndexText(name));
    }
    return kExitOk;
  }
  std::string subject = IndexText(name);
  std::string rebuild = name.empty() ? "'idx rebuild NAME'" : "'idx rebuild " + name + "'";
  switch (result) {
    case CINDEXERR_CANCELLED:
      return Fail(CancelStatus(), Cancelled(job, name));
    case CINDEXERR_INDEX_BUSY:
      if (job == Job::kDelete) {
        return Fail(kExitBusy, subject + " is being updated, rebuilt or created; nothing was "
                                         "deleted; try again when that has finished");
      }
      return Fail(kExitBusy, subject + " is in use by another update, rebuild or search; "
                                       "try again when that has finished");
    case CINDEXERR_ENGINE_2:
      return Fail(kExitIndexDamaged, subject + " has no index files (never built, or removed); "
                                               "run " + rebuild);
    case CINDEXERR_ENGINE_3:
      return Fail(kExitIndexDamaged,
                  subject + " is damaged or of an unsupported version; run " + rebuild);
    case CINDEXERR_ENGINE_5: {
      const std::string cause = IndexStoreCause(job, name);
      if (!cause.empty()) {
        return Fail(kExitFailed,
                    std::string(JobName(job)) + " of " + subject + " failed: " + cause);
      }
      return Fail(kExitFailed, "could not write " + subject +
                                   ": the disk is full or its folder is not writable; "
                                   "free space or fix the folder's permissions");
    }
    case CINDEXERR_ENGINE_6:
      return Fail(kExitFailed, "the engine ran out of memory during the " +
                                   std::string(JobName(job)) + "; close other programs and retry");
    case CINDEXERR_ENGINE_7:
      if (job == Job::kSearch) {
        return Fail(kExitUsage, "the request is not valid: check its quotes, parentheses and "
                                "AND/OR/NOT (see 'idx search --help')");
      }
      return Fail(kExitFailed, "the engine refused the file types of " + subject +
                                   "; check them with 'idx show " + name + "'");
    default:
      break;
  }
  std::string hint;
  switch (job) {
    case Job::kCreate:
      hint = "check that the index folder and its parent can be written";
      break;
    case Job::kUpdate:
    case Job::kRebuild:
      hint = "check that its folders exist and can be written ('idx show " + name + "')";
      break;
    case Job::kDelete:
      hint = "check that the registry store can be written";
      break;
    case Job::kSearch:
      hint = "check the indexes with 'idx list'";
      break;
    case Job::kCheck:
      hint = "check that its folder exists and can be read ('idx show " + name + "')";
      break;
  }
  const std::string cause = FailureCause(job, name);
  if (!cause.empty()) {
    return Fail(kExitFailed, std::string(JobName(job)) + " of " + subject + " failed: " + cause);
  }
  return Fail(kExitFailed, std::string(JobName(job)) + " of " + subject + " failed; " + hint);
}

}  // namespace idx
