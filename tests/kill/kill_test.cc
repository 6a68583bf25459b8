// Kills create, update, rebuild and delete at many points (each point
// chosen by the test through kill_host, not by timing) and checks after
// each kill what a user relies on: no entry without its description, the
// definition intact or cleanly gone, the old index searchable after a
// killed rebuild or delete, the next update, rebuild or create finishing the
// work, then a search equal to a fresh build's and no scratch file left.
//
// CI runs up to kDefaultPointsPerOperation points of each operation, spread
// over all of them; IDXLIB_KILL_POINTS=all (or a number) asks for more, as
// tests/stress/kill_run does.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>

#include "e2e_support.h"

extern char** environ;

namespace e2e {
namespace {

namespace fs = std::filesystem;

constexpr long kDefaultPointsPerOperation = 100;
constexpr const char* kDescription = "Kill notes";
constexpr const char* kWord = "walrus";

struct HostRun {
  bool killed = false;
  long points = 0;  // points of a run that was not killed
  std::string out;
};

// Runs kill_host with `args`; its stdout goes to `out_path`.
HostRun RunHost(const std::vector<std::string>& args, const std::string& out_path) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(KILL_HOST));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  pid_t pid = -1;
  HostRun run;
  int spawned = posix_spawn(&pid, KILL_HOST, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  EXPECT_EQ(spawned, 0) << "cannot run " << KILL_HOST;
  if (spawned != 0) return run;
  int status = 0;
  waitpid(pid, &status, 0);
  run.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  run.out = ReadFile(out_path);
  std::istringstream words(run.out);
  std::string word;
  while (words >> word) {
    if (word == "points") words >> run.points;
  }
  EXPECT_TRUE(run.killed || (WIFEXITED(status) && WEXITSTATUS(status) == 0))
      << "kill_host " << args[0] << " ended with status " << status << ": " << run.out;
  return run;
}

bool IsScratchName(const std::string& name) {
  return name.rfind("~idxlib-", 0) == 0 || name.rfind("ixnew-", 0) == 0;
}

enum class Operation { kCreate, kUpdate, kRebuild, kDelete };

const char* OperationName(Operation operation) {
  switch (operation) {
    case Operation::kCreate: return "create";
    case Operation::kUpdate: return "update";
    case Operation::kRebuild: return "rebuild";
    case Operation::kDelete: return "delete";
  }
  return "";
}

class KillTest : public IdxTest, public ::testing::WithParamInterface<Operation> {
 protected:
  // Version 1: files f0..f23, every third holding the word. Version 2 (what
  // an update or rebuild meets): f0 gone, f3 without the word, f1 with it,
  // f30 and f31 new.
  void WriteCorpus(int version) {
    for (int file = 0; file < 24; ++file) {
      bool holds = file % 3 == 0;
      if (version == 2 && file == 0) {
        fs::remove(Docs() + "/0/f0.txt");
        continue;
      }
      if (version == 2 && (file == 3 || file == 1)) holds = file == 1;
      std::string text = "plain words for file " + std::to_string(file) + "\n";
      for (int line = 0; line < 20; ++line) text += "line " + std::to_string(line * file) + "\n";
      if (holds) text += std::string(kWord) + "\n";
      WriteFile(Docs() + "/" + std::to_string(file % 4) + "/f" + std::to_string(file) + ".txt",
                text);
    }
    if (version == 2) {
      for (int file : {30, 31}) {
        WriteFile(Docs() + "/new/f" + std::to_string(file) + ".txt",
                  std::string("new file ") + kWord + "\n");
      }
    }
  }

  static std::set<std::string> Expected(int version) {
    std::set<std::string> names;
    for (int file = 0; file < 24; file += 3) names.insert("f" + std::to_string(file) + ".txt");
    if (version == 2) {
      names.erase("f0.txt");
      names.erase("f3.txt");
      names.insert({"f1.txt", "f30.txt", "f31.txt"});
    }
    return names;
  }

  std::string Docs() const { return Path("world/docs"); }

  std::vector<std::string> CreateArgs() const {
    return {"create", kDescription, "--location", Docs(), "--subfolders"};
  }

  // The world every trial of the operation starts from, kept aside.
  void MakeTemplate(Operation operation) {
    WriteCorpus(1);
    if (operation != Operation::kCreate) {
      IdxRun run = RunIdx(CreateArgs());
      ASSERT_EQ(run.status, 0) << run.err;
      name_ = ShortName();
      ASSERT_FALSE(name_.empty());
      if (operation != Operation::kDelete) WriteCorpus(2);
    }
    fs::remove_all(Path("template"));
    fs::create_directories(Path("template"));
    for (const char* part : {"world", "base"}) {
      fs::copy(Path(part), Path(std::string("template/") + part), fs::copy_options::recursive);
    }
    for (const fs::directory_entry& entry : fs::directory_iterator(root_)) {
      std::string file = entry.path().filename().string();
      if (file.rfind("registry.db", 0) == 0) fs::copy(entry.path(), Path("template/" + file));
    }
  }

  void RestoreTemplate() {
    for (const fs::directory_entry& entry : fs::directory_iterator(root_)) {
      std::string file = entry.path().filename().string();
      if (file.rfind("registry.db", 0) == 0) fs::remove(entry.path());
    }
    fs::remove_all(Path("world"));
    fs::remove_all(Path("base"));
    for (const fs::directory_entry& entry : fs::directory_iterator(Path("template"))) {
      fs::copy(entry.path(), Path(entry.path().filename().string()), fs::copy_options::recursive);
    }
  }

  // The short name of the one listed index, or empty.
  std::string ShortName() {
    IdxRun run = RunIdx({"list", "--json"});
    size_t at = run.out.find("\"name\":\"");
    if (at == std::string::npos) return std::string();
    at += 8;
    return run.out.substr(at, run.out.find('"', at) - at);
  }

  std::vector<std::string> HostArgs(Operation operation, long kill_at) const {
    std::string point = std::to_string(kill_at);
    if (operation == Operation::kCreate) return {"create", kDescription, Docs(), point};
    return {OperationName(operation), name_, point};
  }

  // Records a broken promise at `point`.
  void Fault(long point, const std::string& what) {
    ++faults_;
    ADD_FAILURE() << OperationName(GetParam()) << " killed at point " << point << ": " << what;
  }

  // Whether the index is listed; a listed entry without its description is
  // a fault.
  bool Listed(long point) {
    IdxRun run = RunIdx({"list", "--json"});
    if (run.status != 0) Fault(point, "list fails: " + run.err);
    if (run.out.find("\"description\":\"\"") != std::string::npos) {
      Fault(point, "an entry without its description: " + run.out.substr(0, 300));
    }
    bool listed = run.out.find("\"name\":\"" + name_ + "\"") != std::string::npos;
    if (listed && run.out.find(std::string("\"description\":\"") + kDescription) ==
                      std::string::npos) {
      Fault(point, "the definition lost its description");
    }
    return listed;
  }

  IdxRun Search() { return RunIdx({"search", kWord, "-i", name_}); }

  void ExpectSearch(long point, int version, const std::string& when) {
    IdxRun run = Search();
    std::set<std::string> found = FoundNameSet(run.out);
    if (run.status != 0 || found != Expected(version)) {
      Fault(point, when + ": search status " + std::to_string(run.status) + ", " +
                       std::to_string(found.size()) + " files found: " + run.err);
    }
  }

  // Runs `args`; a failure is a fault.
  void Mend(long point, const std::vector<std::string>& args) {
    IdxRun run = RunIdx(args);
    if (run.status != 0) Fault(point, "'idx " + args[0] + "' after the kill: " + run.err);
  }

  // The index made anew by the next update or rebuild, or by the command
  // that the update names.
  void FinishByUpdate(long point) {
    IdxRun run = RunIdx({"update", name_});
    if (run.status == 0) return;
    if (run.err.find("idx rebuild " + name_) == std::string::npos) {
      Fault(point, "the update after the kill fails without naming a mend: " + run.err);
    }
    Mend(point, {"rebuild", name_});
  }

  // No scratch file in the base directory or the index folder once the
  // next operation has run.
  void ExpectNoScratch(long point) {
    for (const std::string& folder : {Path("base"), Path("base/" + name_)}) {
      if (!fs::is_directory(folder)) continue;
      for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        std::string file = entry.path().filename().string();
        if (IsScratchName(file)) Fault(point, "scratch left behind: " + entry.path().string());
      }
    }
  }

  void CheckAfterKill(Operation operation, long point) {
    bool listed = Listed(point);
    switch (operation) {
      case Operation::kCreate:
        if (listed) {
          FinishByUpdate(point);
        } else {
          Mend(point, CreateArgs());
        }
        ExpectSearch(point, 1, "after the next update or create");
        break;
      case Operation::kUpdate:
        if (!listed) Fault(point, "the definition is gone");
        if (Search().status != 0) Fault(point, "the index answers no search after the kill");
        Mend(point, {"update", name_});
        ExpectSearch(point, 2, "after the next update");
        break;
      case Operation::kRebuild: {
        if (!listed) Fault(point, "the definition is gone");
        IdxRun run = Search();
        std::set<std::string> found = FoundNameSet(run.out);
        std::set<std::string> either = Expected(1);
        for (const std::string& name : Expected(2)) either.insert(name);
        if (run.status != 0 || !std::includes(either.begin(), either.end(), found.begin(),
                                              found.end())) {
          Fault(point, "the old index answers no search after the kill: status " +
                           std::to_string(run.status) + " " + run.err);
        }
        Mend(point, {"rebuild", name_});
        ExpectSearch(point, 2, "after the next rebuild");
        break;
      }
      case Operation::kDelete:
        if (listed) {
          ExpectSearch(point, 1, "the index that the killed delete kept");
          Mend(point, {"delete", name_});
        }
        if (Listed(point)) Fault(point, "still listed after 'idx delete'");
        Mend(point, CreateArgs());
        ExpectSearch(point, 1, "a new index of the same description");
        break;
    }
    ExpectNoScratch(point);
  }

  std::string name_;
  long faults_ = 0;
};

long PointsToTry(long total) {
  const char* asked = std::getenv("IDXLIB_KILL_POINTS");
  if (asked != nullptr && std::string(asked) == "all") return total;
  long wanted = asked != nullptr ? std::atol(asked) : kDefaultPointsPerOperation;
  return std::min(total, std::max(1L, wanted));
}

TEST_P(KillTest, EveryKillLeavesAWholeIndexOrACleanState) {
  Operation operation = GetParam();
  ASSERT_NO_FATAL_FAILURE(MakeTemplate(operation));
  std::string out = Path("host.out");
  // An operation that is not killed tells how many points it has.
  RestoreTemplate();
  HostRun whole = RunHost(HostArgs(operation, 0), out);
  ASSERT_FALSE(whole.killed);
  ASSERT_GT(whole.points, 0) << whole.out;
  if (operation == Operation::kCreate) name_ = ShortName();
  ASSERT_FALSE(name_.empty());

  long tries = PointsToTry(whole.points);
  long kills = 0;
  for (long k = 0; k < tries; ++k) {
    // Spread over the whole operation, first and last point included.
    long point = tries == 1 ? 1 : 1 + k * (whole.points - 1) / (tries - 1);
    RestoreTemplate();
    HostRun run = RunHost(HostArgs(operation, point), out);
    if (!run.killed) continue;
    ++kills;
    CheckAfterKill(operation, point);
  }
  std::printf("%s: %ld points, %ld kills, %ld faults\n", OperationName(operation), whole.points,
              kills, faults_);
  EXPECT_GT(kills, 0);
}

INSTANTIATE_TEST_SUITE_P(Operations, KillTest,
                         ::testing::Values(Operation::kCreate, Operation::kUpdate,
                                           Operation::kRebuild, Operation::kDelete),
                         [](const ::testing::TestParamInfo<Operation>& info) {
                           return std::string(OperationName(info.param));
                         });

}  // namespace
}  // namespace e2e
