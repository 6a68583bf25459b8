// Fault loops: each library operation runs again and again with the Nth
// file, registry or allocation call failing, N = 1, 2, ... until a run
// meets no failure; then once more with every call from the Nth on failing.
// Every run must give the right answer or a clean error (a result below 1)
// with nothing lost: the definition whole (old or new, never a mix or the
// defaults) or cleanly absent, the old index still searchable, no crash,
// no hang and, under the sanitizers, no leak.
//
// Each run happens in a child process over a fresh copy of one small world
// (a registry store, an index base directory, two folders of files and one
// index over the first), so that no run sees what an earlier one left.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "baseutil/cfilestr.h"
#include "e2e_support.h"
#include "fault_switch.h"
#include "idxlib/cidxdef.h"
#include "idxlib/cidxreg.h"
#include "idxlib/cindex.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

namespace fs = std::filesystem;
using fault::Family;

// A run that takes longer than this is taken for a hang.
constexpr int kHangSeconds = 120;
// A loop stops after this many wrong runs.
constexpr int kReportsPerLoop = 3;

// What a child reports of one run.
struct RunReport {
  bool finished = false;  // false: crashed or hung (see `ending`)
  std::string ending;
  int result = 0;
  std::string answer;  // what the operation gave back, for comparison
  std::string lost;    // empty when nothing was lost
  long calls = 0;
  long failures = 0;
  std::string failed;  // the function whose call failed first
};

// The world the runs share, by path (the same in every copy).
struct World {
  std::string root;
  std::string base;   // the index base directory
  std::string docs;   // indexed by "alpha"
  std::string more;   // the folder that a create indexes
  std::string alpha;  // short name of the index over docs
  std::string gamma;  // short name of the index that a create makes
};

// The members of a definition that must survive, as one text. The time of
// the last update is left out where an update may rightly change it.
std::string Summary(const CIDXDEF& d, bool with_last_update = true) {
  std::ostringstream s;
  auto time = [&s](const SYSTEMTIME& t) {
    s << t.wYear << '-' << t.wMonth << '-' << t.wDay << ' ' << t.wHour << ':' << t.wMinute << ':'
      << t.wSecond << '.' << t.wMilliseconds << '|';
  };
  s << static_cast<const char*>(d.ShortIndexName) << '|'
    << static_cast<const char*>(d.IndexDescription) << '|'
    << static_cast<const char*>(d.IndexLocation) << '|' << static_cast<const char*>(d.IndexDir)
    << '|' << static_cast<const char*>(d.FileTypeSet) << '|'
    << static_cast<const char*>(d.FileLocationSet) << '|'
    << static_cast<const char*>(d.DataFileName) << '|' << d.Sensitivity << '|'
    << d.ScanBinaryFiles << '|' << d.ScheduledUpdate.Mode << ',' << d.ScheduledUpdate.Interval
    << '|' << d.ScheduledRebuild.Mode << ',' << d.ScheduledRebuild.Interval << '|';
  time(d.LastRebuild);
  if (with_last_update) time(d.LastUpdate);
  return s.str();
}

// The stored definition of `name` as a summary; "absent" when it cannot be
// read.
std::string StoredDefinition(const std::string& name, bool with_last_update = true) {
  CIDXDEF d;
  if (!d.Reg_ReadDefinition(name.c_str())) return "absent";
  return Summary(d, with_last_update);
}

// The files that a search of `request` in `names` finds, one per line, or
// "error N".
std::string Search(const CINDEX& index, const char* request, const std::string& names) {
  CLIST results;
  long found = 0;
  long hits = 0;
  CINDEXERR result =
      index.TextSearch(request, 0, names.c_str(), nullptr, nullptr, &results, &found, &hits);
  if (result < 1) return "error " + std::to_string(result);
  std::string files;
  for (unsigned int i = 0; i < results.GetCount(); ++i) {
    const CSTRING* path = static_cast<const CSTRING*>(results.GetItem(i));
    if (path != nullptr) files += std::string(static_cast<const char*>(*path)) + "\n";
  }
  return files + std::to_string(found) + " found";
}

// The state a run starts from, read before the fault is armed.
struct Before {
  std::string alpha_definition;
  std::string alpha_definition_but_last_update;
  std::string alpha_search;
};

// One library operation. `run` prepares what it needs, calls `arm` just
// before the call under test, and returns that call's result with what it
// gave back in *answer. `check` looks at the world afterwards, faults off,
// and names what was lost ("" for nothing); `succeeded` says whether the
// operation reported success.
using Arm = std::function<void()>;
struct Operation {
  const char* name;
  std::function<int(const World&, CINDEX&, const Arm&, std::string* answer)> run;
  std::function<std::string(const World&, CINDEX&, const Before&, bool succeeded)> check;
};

std::string Expect(const std::string& what, const std::string& seen, const std::string& wanted) {
  if (seen == wanted) return "";
  return what + ": saw [" + seen + "], wanted [" + wanted + "]; ";
}

std::string AlphaSearchIntact(const World& w, CINDEX& index, const Before& before) {
  return Expect("search of alpha", Search(index, "alphaword", w.alpha), before.alpha_search);
}

std::string AlphaIntact(const World& w, CINDEX& index, const Before& before) {
  return Expect("alpha's definition", StoredDefinition(w.alpha), before.alpha_definition) +
         AlphaSearchIntact(w, index, before);
}

CIDXDEF ReadAlpha(const World& w) {
  CIDXDEF d;
  d.Reg_ReadDefinition(w.alpha.c_str());
  return d;
}

// A definition of a new index "gamma" over the folder `more`, made as a
// host makes one.
CIDXDEF GammaDefinition(const World& w) {
  CIDXDEF d;
  d.IndexDescription = "Gamma more";
  std::string name = static_cast<const char*>(d.GetShortIndexName(nullptr));
  d.IndexLocation = w.base.c_str();
  d.IndexDir = w.base.c_str();
  d.IndexDir.AppendSubdir(name.c_str());
  d.DataFileName = d.IndexDir;
  d.DataFileName.AppendSubdir((name + ".ini").c_str());
  CFILESTR locations;
  locations.AppendFileSpec(w.more.c_str(), kFileSpecSubfolders);
  d.FileLocationSet = static_cast<const char*>(locations);
  d.Sensitivity = 0;
  d.ScanBinaryFiles = 0;
  return d;
}

// No trace of an index: no definition, no folder.
std::string Absent(const std::string& name, const std::string& folder) {
  std::string lost = Expect("definition of " + name, StoredDefinition(name), "absent");
  if (fs::exists(folder)) lost += "folder " + folder + " left behind; ";
  return lost;
}

const std::vector<Operation>& Operations() {
  static const std::vector<Operation> operations = {
      {"read definition",
       [](const World& w, CINDEX&, const Arm& arm, std::string* answer) {
         CIDXDEF d;
         arm();
         int result = d.Reg_ReadDefinition(w.alpha.c_str());
         fault::Disarm();
         *answer = Summary(d);
         return result;
       },
       [](const World& w, CINDEX& index, const Before& before, bool) {
         return AlphaIntact(w, index, before);
       }},
      {"write definition",
       [](const World& w, CINDEX&, const Arm& arm, std::string* answer) {
         CIDXDEF d = ReadAlpha(w);
         d.IndexDescription = "Alpha renamed";
         d.Sensitivity = 3;
         arm();
         int result = d.Reg_WriteDefinition();
         fault::Disarm();
         *answer = Summary(d);
         return result;
       },
       [](const World& w, CINDEX& index, const Before& before, bool succeeded) {
         CIDXDEF renamed = ReadAlpha(w);
         std::string stored = StoredDefinition(w.alpha);
         std::string lost = AlphaSearchIntact(w, index, before);
         if (succeeded) {
           if (renamed.IndexDescription != "Alpha renamed" || renamed.Sensitivity != 3) {
             lost += "success reported but the stored definition is [" + stored + "]; ";
           }
         } else if (stored != before.alpha_definition &&
                    (renamed.IndexDescription != "Alpha renamed" || renamed.Sensitivity != 3)) {
           lost += "stored definition is neither the old nor the new one: [" + stored + "]; ";
         }
         return lost;
       }},
      {"create",
       [](const World& w, CINDEX& index, const Arm& arm, std::string* answer) {
         CIDXDEF d = GammaDefinition(w);
         arm();
         int result = index.CreateIndexFile(d);
         fault::Disarm();
         *answer = result >= 1 ? Search(index, "gammaword", w.gamma) : std::string();
         return result;
       },
       [](const World& w, CINDEX& index, const Before& before, bool succeeded) {
         std::string lost = AlphaIntact(w, index, before);
         if (succeeded) {
           if (StoredDefinition(w.gamma) == "absent") lost += "gamma's definition missing; ";
           lost += Expect("search of gamma", Search(index, "gammaword", w.gamma),
                          w.more + "/three.txt\n1 found");
         } else {
           lost += Absent(w.gamma, w.base + "/" + w.gamma);
         }
         return lost;
       }},
      {"update",
       [](const World& w, CINDEX& index, const Arm& arm, std::string* answer) {
         CIDXDEF d = ReadAlpha(w);
         arm();
         int result = index.UpdateIndexFile(d);
         fault::Disarm();
         *answer = result >= 1 ? Search(index, "deltaword", w.alpha) : std::string();
         return result;
       },
       [](const World& w, CINDEX& index, const Before& before, bool succeeded) {
         std::string lost =
             Expect("alpha's definition", StoredDefinition(w.alpha, false),
                    before.alpha_definition_but_last_update) +
             AlphaSearchIntact(w, index, before);
         if (succeeded) {
           lost += Expect("search of the new file", Search(index, "deltaword", w.alpha),
                          w.docs + "/four.txt\n1 found");
         }
         return lost;
       }},
      {"rebuild",
       [](const World& w, CINDEX& index, const Arm& arm, std::string* answer) {
         CIDXDEF d = ReadAlpha(w);
         arm();
         int result = index.RebuildIndexFile(d);
         fault::Disarm();
         *answer = result >= 1 ? Search(index, "deltaword", w.alpha) : std::string();
         return result;
       },
       [](const World& w, CINDEX& index, const Before& before, bool succeeded) {
         std::string lost;
         if (StoredDefinition(w.alpha) == "absent") lost += "alpha's definition missing; ";
         if (succeeded) {
           lost += Expect("search of the new file", Search(index, "deltaword", w.alpha),
                          w.docs + "/four.txt\n1 found");
         } else {
           lost += AlphaSearchIntact(w, index, before);
         }
         return lost;
       }},
      {"delete",
       [](const World& w, CINDEX& index, const Arm& arm, std::string* answer) {
         arm();
         int result = index.DeleteIndexFile(w.alpha.c_str());
         fault::Disarm();
         *answer = std::string();
         return result;
       },
       [](const World& w, CINDEX& index, const Before& before, bool succeeded) {
         if (succeeded) return Absent(w.alpha, w.base + "/" + w.alpha);
         return AlphaIntact(w, index, before);
       }},
      {"search",
       [](const World& w, CINDEX& index, const Arm& arm, std::string* answer) {
         CLIST results;
         long found = 0;
         long hits = 0;
         arm();
         int result = index.TextSearch("sharedword", 0, w.alpha.c_str(), nullptr, nullptr,
                                       &results, &found, &hits);
         fault::Disarm();
         std::string files;
         for (unsigned int i = 0; i < results.GetCount(); ++i) {
           const CSTRING* path = static_cast<const CSTRING*>(results.GetItem(i));
           if (path != nullptr) files += std::string(static_cast<const char*>(*path)) + "\n";
         }
         *answer = files + std::to_string(found) + " found";
         return result;
       },
       [](const World& w, CINDEX& index, const Before& before, bool) {
         return AlphaIntact(w, index, before);
       }},
      {"which",
       [](const World& w, CINDEX& index, const Arm& arm, std::string* answer) {
         CFILESTR names;
         CFILESTR folders;
         names.AppendFileSpec("one.txt", 0);
         folders.AppendFileSpec(w.docs.c_str(), 0);
         char covering[256] = {};
         arm();
         int result = index.FindIndexByFileInfo(names, folders, covering, sizeof covering);
         fault::Disarm();
         *answer = covering;
         // Every answer of the lookup counts as success; only 0 is its error.
         return result == CINDEXERR_FAILED ? 0 : 1;
       },
       [](const World& w, CINDEX& index, const Before& before, bool) {
         return AlphaIntact(w, index, before);
       }},
  };
  return operations;
}

// Runs `body` in a child process and returns what it wrote to the pipe it
// is given; `finished` false (with the reason) when the child crashed, hung
// or wrote nothing.
RunReport InChild(const std::function<std::string()>& body) {
  RunReport run;
  int channel[2];
  if (pipe(channel) != 0) {
    run.ending = "no pipe";
    return run;
  }
  std::fflush(nullptr);
  pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    std::string report = body();
    size_t done = 0;
    while (done < report.size()) {
      ssize_t n = write(channel[1], report.data() + done, report.size() - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    _exit(0);
  }
  close(channel[1]);
  std::string report;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(kHangSeconds);
  bool hung = false;
  for (;;) {
    struct pollfd ready = {channel[0], POLLIN, 0};
    if (poll(&ready, 1, 1000) == 1) {
      char buffer[4096];
      ssize_t n = read(channel[0], buffer, sizeof buffer);
      if (n <= 0) break;
      report.append(buffer, static_cast<size_t>(n));
    } else if (std::chrono::steady_clock::now() > end) {
      hung = true;
      kill(child, SIGKILL);
      break;
    }
  }
  close(channel[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (hung) {
    run.ending = "hung";
  } else if (WIFSIGNALED(status)) {
    run.ending = "killed by signal " + std::to_string(WTERMSIG(status));
  } else if (report.empty() || WEXITSTATUS(status) != 0) {
    // A child that reported ends with 0 unless a memory checker found an
    // error in it.
    run.ending = "exited " + std::to_string(WEXITSTATUS(status)) +
                 (report.empty() ? " without a report" : " after its report");
  } else {
    std::istringstream fields(report);
    std::string line;
    std::getline(fields, line);
    std::istringstream numbers(line);
    numbers >> run.result >> run.calls >> run.failures >> run.failed;
    std::getline(fields, run.lost, '\x1f');
    std::getline(fields, run.answer, '\x1f');
    run.finished = true;
  }
  return run;
}

// Which calls a run makes fail: the `fail_at`th of `family` (none for 0),
// with `persistent` every later one too, with `only` just that function's.
struct Fault {
  Family family = Family::kFile;
  long fail_at = 0;
  bool persistent = false;
  const char* only = nullptr;
};

const Operation& OperationNamed(const std::string& name) {
  for (const Operation& operation : Operations()) {
    if (name == operation.name) return operation;
  }
  std::abort();
}

// One run of `operation` in a child with the faults of `plan`.
RunReport RunOnce(const World& w, const Operation& operation, const Fault& plan) {
  return InChild([&]() -> std::string {
    std::string counts;
    std::string lost;
    std::string answer;
    {
      CINDEX index;
      Before before;
      before.alpha_definition = StoredDefinition(w.alpha);
      before.alpha_definition_but_last_update = StoredDefinition(w.alpha, false);
      before.alpha_search = Search(index, "alphaword", w.alpha);
      Arm arm = [&] {
        if (plan.fail_at > 0) fault::Arm(plan.family, plan.fail_at, plan.persistent, plan.only);
      };
      int result = operation.run(w, index, arm, &answer);
      fault::Disarm();
      lost = operation.check(w, index, before, result >= 1);
      counts = std::to_string(result) + " " + std::to_string(fault::Calls()) + " " +
               std::to_string(fault::Failures()) + " " + fault::FirstFailed();
    }
#if defined(__SANITIZE_ADDRESS__)
    // Everything the run allocated is freed once its handle is gone.
    if (__lsan_do_recoverable_leak_check() != 0) lost += "leaked memory (see above); ";
#endif
    return counts + "\n" + lost + '\x1f' + answer + '\x1f';
  });
}

struct LoopCase {
  const char* operation;
  Family family;
};

std::string CaseName(const ::testing::TestParamInfo<LoopCase>& info) {
  std::string name = std::string(info.param.operation) + "_" + fault::FamilyName(info.param.family);
  for (char& c : name) {
    if (c == ' ') c = '_';
  }
  return name;
}

class FaultWorldTest : public e2e::IdxTest {
 protected:
  void SetUp() override {
    e2e::IdxTest::SetUp();
    world_.root = root_;
    world_.base = Path("base");
    world_.docs = Path("docs");
    world_.more = Path("more");
    e2e::WriteFile(Path("docs/one.txt"), "alphaword sharedword\n");
    e2e::WriteFile(Path("docs/sub/two.txt"), "betaword sharedword\n");
    e2e::WriteFile(Path("more/three.txt"), "gammaword\n");
    world_.alpha = CreateIndex("Alpha docs", {"--location", world_.docs, "--subfolders",
                                              "--types", "*.txt", "--no-binary"});
    ASSERT_FALSE(world_.alpha.empty());
    world_.gamma = static_cast<const char*>(GammaDefinition(world_).ShortIndexName);
    // Found by an update or rebuild, not yet by a search.
    e2e::WriteFile(Path("docs/four.txt"), "deltaword\n");
    snapshot_ = root_ + ".snapshot";
    fs::copy(root_, snapshot_, fs::copy_options::recursive);
  }

  void TearDown() override {
    std::error_code error;
    fs::remove_all(snapshot_, error);
    e2e::IdxTest::TearDown();
  }

  // Puts the world back as it was before the first run.
  void Restore() {
    for (const fs::directory_entry& entry : fs::directory_iterator(root_)) {
      fs::remove_all(entry.path());
    }
    fs::copy(snapshot_, root_, fs::copy_options::recursive);
  }

  World world_;
  std::string snapshot_;
};

class FaultLoopTest : public FaultWorldTest, public ::testing::WithParamInterface<LoopCase> {};

TEST_P(FaultLoopTest, RightAnswerOrCleanErrorAtEveryFailingCall) {
  const Operation* operation = &OperationNamed(GetParam().operation);
  const Family family = GetParam().family;

  Restore();
  RunReport reference = RunOnce(world_, *operation, Fault{family, 0, false, nullptr});
  ASSERT_TRUE(reference.finished) << reference.ending;
  ASSERT_GE(reference.result, 1) << "the operation fails without faults";
  ASSERT_EQ(reference.lost, "") << "the operation loses data without faults";

  for (bool persistent : {false, true}) {
    int faults = 0;  // a few reports of one loop tell enough
    for (long fail_at = 1; faults < kReportsPerLoop; ++fail_at) {
      Restore();
      RunReport run = RunOnce(world_, *operation, Fault{family, fail_at, persistent, nullptr});
      const std::string where = std::string(operation->name) + ", " + fault::FamilyName(family) +
                                " call " + std::to_string(fail_at) + " (" + run.failed + ")" +
                                (persistent ? " and every later one" : "") + " failing";
      const bool wrong = !run.finished || !run.lost.empty() ||
                         (run.result >= 1 && run.answer != reference.answer);
      EXPECT_TRUE(run.finished) << where << ": " << run.ending;
      EXPECT_EQ(run.lost, "") << where << " (result " << run.result << ")";
      if (run.result >= 1) {
        EXPECT_EQ(run.answer, reference.answer) << where << ": success with another answer";
      }
      if (wrong) ++faults;
      if (run.finished && run.failures == 0) {
        EXPECT_GE(run.result, 1) << where << ": failed with no call failing";
        break;
      }
    }
  }
}

std::vector<LoopCase> AllCases() {
  std::vector<LoopCase> cases;
  for (const Operation& operation : Operations()) {
    for (Family family : {Family::kFile, Family::kRegistry, Family::kAllocation}) {
      cases.push_back({operation.name, family});
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Operations, FaultLoopTest, ::testing::ValuesIn(AllCases()), CaseName);

// A location list cut short by a failing write names another folder; the
// update must fail and keep the index as it was, not index that folder and
// report success.
TEST_F(FaultWorldTest, TornLocationListFailsTheUpdate) {
  Restore();
  RunReport run =
      RunOnce(world_, OperationNamed("update"), Fault{Family::kFile, 1, false, "WriteFile"});
  ASSERT_TRUE(run.finished) << run.ending;
  EXPECT_LT(run.result, 1);
  EXPECT_EQ(run.lost, "");
}

}  // namespace
