// Two processes on the same indexes: the index lock keeps an update out
// while another process searches, and a search leaves out an index that
// another process is updating while it searches the others. The process
// that holds the lock uses the library directly; the other is idx.
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "e2e_support.h"
#include "idxlib/cidxdef.h"
#include "idxlib/cindex.h"

namespace e2e {
namespace {

struct UpdateProbe {
  std::string name;
  bool ran = false;
  IdxRun run;
};

// While the search holds the index's lock, idx tries to update it.
int UpdateWhileSearching(_CINDEX_SFILEFOUND_CBDATA*, void* data) {
  UpdateProbe* probe = static_cast<UpdateProbe*>(data);
  if (!probe->ran) {
    probe->ran = true;
    probe->run = RunIdx({"update", probe->name});
  }
  return 1;
}

struct Pause {
  std::promise<void> ready;   // kept once the job is inside the engine
  std::shared_future<void> go;  // waited for before the job goes on
  bool paused = false;
};

int PauseOnce(void* data) {
  Pause* pause = static_cast<Pause*>(data);
  if (!pause->paused) {
    pause->paused = true;
    pause->ready.set_value();
    pause->go.wait();
  }
  return 1;
}

int KeepGoing(_CINDEX_IPROGRESS_CBDATA*, void*) { return 1; }

// Updates index `name` through the library on a thread of its own,
// pausing inside the job until told to go on; the update is let go and
// waited for at the latest when the object ends.
class PausedUpdate {
 public:
  explicit PausedUpdate(const std::string& name) {
    pause_.go = go_.get_future().share();
    inside_ = pause_.ready.get_future();
    thread_ = std::thread([this, name] {
      CINDEX index;
      CIDXDEF definition;
      if (index.IsEngineInitialized() && definition.Reg_ReadDefinition(name.c_str()) &&
          index.SetCallbacks(KeepGoing, nullptr, nullptr, nullptr, nullptr, nullptr, PauseOnce,
                             &pause_)) {
        result_ = index.UpdateIndexFile(definition);
      }
      if (!pause_.paused) pause_.ready.set_value();
    });
  }
  ~PausedUpdate() { Finish(); }

  // True once the job is paused inside the engine (within `seconds`).
  bool Paused(int seconds) {
    return inside_.wait_for(std::chrono::seconds(seconds)) == std::future_status::ready &&
           pause_.paused;
  }
  // Lets the job go on and returns its result.
  CINDEXERR Finish() {
    if (thread_.joinable()) {
      go_.set_value();
      thread_.join();
    }
    return result_;
  }

 private:
  Pause pause_;
  std::promise<void> go_;
  std::future<void> inside_;
  CINDEXERR result_ = CINDEXERR_FAILED;
  std::thread thread_;
};

using IdxConcurrencyTest = IdxTest;

TEST_F(IdxConcurrencyTest, UpdateRefusedWhileAnotherProcessSearches) {
  WriteFile(Path("a/one.txt"), "sharedword one\n");
  std::string name = CreateIndex("Searched", {"--location", Path("a")});
  CINDEX index;
  ASSERT_EQ(index.IsEngineInitialized(), 1);
  UpdateProbe probe;
  probe.name = name;
  ASSERT_EQ(index.SetCallbacks(nullptr, nullptr, nullptr, nullptr, UpdateWhileSearching, &probe,
                               nullptr, nullptr),
            1);
  long found = 0;
  EXPECT_EQ(index.TextSearch("sharedword", 0, name.c_str(), nullptr, nullptr, nullptr, &found,
                             nullptr),
            CINDEXERR_OK);
  EXPECT_EQ(found, 1);
  ASSERT_TRUE(probe.ran);
  EXPECT_EQ(probe.run.status, 5) << probe.run.err;
  EXPECT_NE(probe.run.err.find("in use by another update, rebuild or search"), std::string::npos)
      << probe.run.err;
  // Once the search is over the update runs.
  IdxRun later = RunIdx({"update", name});
  EXPECT_EQ(later.status, 0) << later.err;
}

TEST_F(IdxConcurrencyTest, SearchLeavesOutIndexBeingUpdated) {
  WriteFile(Path("a/one.txt"), "sharedword alpha\n");
  WriteFile(Path("b/two.txt"), "sharedword beta\n");
  std::string a = CreateIndex("Index A", {"--location", Path("a")});
  std::string b = CreateIndex("Index B", {"--location", Path("b")});
  // A new file gives the update work, so the engine asks to go on.
  WriteFile(Path("b/three.txt"), "sharedword gamma\n");
  PausedUpdate update(b);
  ASSERT_TRUE(update.Paused(120)) << "the update never paused";

  IdxRun search = RunIdx({"search", "sharedword"});
  EXPECT_EQ(search.status, 0) << search.err;
  EXPECT_NE(search.out.find(Path("a/one.txt")), std::string::npos) << search.out;
  EXPECT_EQ(search.out.find(Path("b/")), std::string::npos) << search.out;
  EXPECT_NE(search.err.find("index " + b + " was left out"), std::string::npos) << search.err;
  // The only index named was left out: the search says busy.
  IdxRun json = RunIdx({"search", "sharedword", "-i", b, "--json"});
  EXPECT_EQ(json.status, 5) << json.err;
  EXPECT_NE(json.out.find("\"skipped_busy\":true,\"skipped\":[{\"name\":\"" + b +
                          "\",\"reason\":\"busy\"}]"),
            std::string::npos)
      << json.out;
  EXPECT_EQ(RunIdx({"update", b}).status, 5);

  EXPECT_EQ(update.Finish(), CINDEXERR_OK);
  IdxRun after = RunIdx({"search", "gamma", "-i", b});
  EXPECT_EQ(after.status, 0) << after.err;
  EXPECT_NE(after.out.find(Path("b/three.txt")), std::string::npos) << after.out;
}

// --- mixed load -------------------------------------------------------------
// Several idx processes at once for a bounded time: two updating one index,
// one updating and rebuilding another, one creating, searching and deleting
// an index of its own, and readers searching, showing and listing. Each kind
// of wrong outcome is one named check; the test fails on any of them.

// Seconds of load; IDXLIB_CONCURRENCY_SECONDS runs it longer by hand.
constexpr int kDefaultLoadSeconds = 60;
// A single idx run that lasts longer is taken for a hang.
constexpr int kHangSeconds = 120;

int LoadSeconds() {
  const char* text = std::getenv("IDXLIB_CONCURRENCY_SECONDS");
  int seconds = text != nullptr ? std::atoi(text) : 0;
  return seconds > 0 ? seconds : kDefaultLoadSeconds;
}

// The checks. A check that today's code cannot yet pass is switched off
// here, with the fault it finds; its findings are still printed.
struct Check {
  const char* name;
  bool on;
};
constexpr Check kCrashOrHang = {"an idx run crashed or hung", true};
constexpr Check kDefinitionChanged = {"a definition changed but for its owner's update", true};
constexpr Check kNamelessEntry = {"a listing without an index or with a nameless entry", true};
constexpr Check kLeftoverFolder = {"a folder left by a successful delete", true};
constexpr Check kWrongSearch = {"a search that neither answered right nor said busy", true};
// An index being created is busy; one deleted meanwhile is left out.
constexpr Check kSearchOfAllWrong = {"a search of every index that failed but for busy", true};
constexpr Check kOwnerRefused = {"an owner's update, rebuild or delete failed", true};
constexpr Check kCreateBesideSearch = {"a create failed beside a search of every index", true};

class Findings {
 public:
  void Add(const Check& check, const std::string& what) {
    std::lock_guard<std::mutex> lock(mutex_);
    Finding& finding = findings_[check.name];
    finding.on = check.on;
    if (finding.count++ < kExamples) finding.examples += "\n  " + what;
  }
  // Fails the test for every check that is on and found something; tells
  // the others.
  void Report() const {
    for (const auto& [name, finding] : findings_) {
      std::string text = std::string(name) + ": " + std::to_string(finding.count) + " times" +
                         finding.examples;
      if (finding.on) {
        ADD_FAILURE() << text;
      } else {
        std::printf("check switched off: %s\n", text.c_str());
      }
    }
  }

 private:
  static constexpr int kExamples = 3;
  struct Finding {
    bool on = true;
    long count = 0;
    std::string examples;
  };
  std::mutex mutex_;
  std::map<std::string, Finding> findings_;
};

std::string Describe(const std::vector<std::string>& args, const IdxRun& run) {
  std::string line = "idx";
  for (const std::string& arg : args) line += " " + arg;
  std::string err = run.err.substr(0, 400);
  return line + " -> " + std::to_string(run.status) + ": " + err;
}

// The definition as `idx show --json` gives it, without the times of the
// last update and rebuild, which its owner's updates and rebuilds rightly
// change.
std::string WithoutLastUpdate(const std::string& json) {
  static const std::regex times("\"last_(update|rebuild)\":\"[^\"]*\",");
  return ShownDefinition(std::regex_replace(json, times, ""));
}

// Where two texts first differ: a little of each from there.
std::string Difference(const std::string& seen, const std::string& wanted) {
  size_t at = 0;
  while (at < seen.size() && at < wanted.size() && seen[at] == wanted[at]) ++at;
  const size_t from = at > 40 ? at - 40 : 0;
  return "saw ..." + seen.substr(from, 120) + " wanted ..." + wanted.substr(from, 120);
}

class MixedLoad {
 public:
  MixedLoad(Findings* findings, int seconds)
      : findings_(findings),
        end_(std::chrono::steady_clock::now() + std::chrono::seconds(seconds)) {}

  bool Running() const { return std::chrono::steady_clock::now() < end_; }

  // Runs idx; a crash or hang is found here for every caller.
  IdxRun Idx(const std::vector<std::string>& args) {
    IdxRun run = RunIdx(args, kHangSeconds);
    if (run.status >= 128 || run.status == kHung || run.status < 0) {
      findings_->Add(kCrashOrHang, Describe(args, run));
    }
    return run;
  }

  Findings* findings() { return findings_; }

 private:
  Findings* findings_;
  const std::chrono::steady_clock::time_point end_;
};

// Updates (and with `rebuilds`, every third time rebuilds) `name` until the
// load ends: each run succeeds or answers busy.
void Owner(MixedLoad* load, const std::string& name, bool rebuilds) {
  for (int round = 0; load->Running(); ++round) {
    std::vector<std::string> args = {rebuilds && round % 3 == 2 ? "rebuild" : "update", name};
    IdxRun run = load->Idx(args);
    if (run.status != 0 && run.status != 5) load->findings()->Add(kOwnerRefused, Describe(args, run));
  }
}

// Searches `word` in `name`: `file` alone, or busy.
void CheckSearch(MixedLoad* load, const std::string& word, const std::string& name,
                 const std::string& file) {
  std::vector<std::string> args = {"search", word, "-i", name, "--json"};
  IdxRun run = load->Idx(args);
  const bool right = run.status == 0 && run.out.find("\"found\":1,") != std::string::npos &&
                     run.out.find("\"path\":\"" + Json(file) + "\"") != std::string::npos;
  // Busy: the index left out, said in the answer and in the status.
  const bool busy = run.status == 5 && run.out.find("\"skipped_busy\":true") != std::string::npos;
  if (!right && !busy) load->findings()->Add(kWrongSearch, Describe(args, run) + run.out);
}

struct Stable {
  std::string name;
  std::string word;
  std::string file;
  std::string definition;  // WithoutLastUpdate(show --json)
};

// Searches, shows and lists the stable indexes until the load ends.
void Reader(MixedLoad* load, const std::vector<Stable>& stable) {
  while (load->Running()) {
    for (const Stable& index : stable) {
      CheckSearch(load, index.word, index.name, index.file);
      std::vector<std::string> show = {"show", index.name, "--json"};
      IdxRun run = load->Idx(show);
      if (run.status != 0 || WithoutLastUpdate(run.out) != index.definition) {
        load->findings()->Add(kDefinitionChanged,
                              Describe(show, run) +
                                  Difference(WithoutLastUpdate(run.out), index.definition));
      }
    }
    std::vector<std::string> list = {"list", "--json"};
    IdxRun run = load->Idx(list);
    bool whole = run.status == 0 && run.out.find("\"description\":\"\"") == std::string::npos;
    for (const Stable& index : stable) {
      whole = whole && run.out.find("\"name\":\"" + index.name + "\"") != std::string::npos;
    }
    if (!whole) load->findings()->Add(kNamelessEntry, Describe(list, run) + run.out);
    // Over every index, the one being made and deleted included: found,
    // nothing found, or some index busy.
    std::vector<std::string> all = {"search", "churnword"};
    run = load->Idx(all);
    if (run.status != 0 && run.status != 1 && run.status != 5) {
      load->findings()->Add(kSearchOfAllWrong, Describe(all, run));
    }
  }
}

// Creates an index of its own, searches it and deletes it, until the load
// ends; after each delete its folder is gone.
void Churner(MixedLoad* load, const std::string& folder, const std::string& base) {
  while (load->Running()) {
    std::vector<std::string> create = {"create", "Churn docs", "--location", folder};
    IdxRun run = load->Idx(create);
    if (run.status != 0) {
      load->findings()->Add(kCreateBesideSearch, Describe(create, run));
      continue;
    }
    std::istringstream words(run.out);  // "created index NAME '...'"
    std::string created, index, name;
    words >> created >> index >> name;
    CheckSearch(load, "churnword", name, idxlib_testing::SystemPath(folder + "/c1.txt"));
    std::vector<std::string> remove = {"delete", name};
    run = load->Idx(remove);
    if (run.status != 0) {
      load->findings()->Add(kOwnerRefused, Describe(remove, run));
    } else if (std::filesystem::exists(base + "/" + name)) {
      load->findings()->Add(kLeftoverFolder, base + "/" + name);
    }
  }
}

TEST_F(IdxConcurrencyTest, MixedLoadKeepsDefinitionsIndexesAndAnswers) {
  WriteFile(Path("a/a1.txt"), "alphaword\n");
  WriteFile(Path("b/b1.txt"), "betaword\n");
  WriteFile(Path("c/c1.txt"), "churnword\n");
  std::vector<Stable> stable = {
      {CreateIndex("Alpha docs", {"--location", Path("a"), "--types", "*.txt", "--no-binary",
                                  "--case-sensitive"}),
       "alphaword", Path("a/a1.txt"), ""},
      {CreateIndex("Beta docs", {"--location", Path("b"), "--subfolders"}), "betaword",
       Path("b/b1.txt"), ""},
  };
  for (Stable& index : stable) {
    ASSERT_FALSE(index.name.empty());
    IdxRun show = RunIdx({"show", index.name, "--json"});
    ASSERT_EQ(show.status, 0) << show.err;
    index.definition = WithoutLastUpdate(show.out);
  }

  Findings findings;
  MixedLoad load(&findings, LoadSeconds());
  std::vector<std::thread> processes;
  processes.emplace_back(Owner, &load, stable[0].name, false);
  processes.emplace_back(Owner, &load, stable[0].name, false);
  processes.emplace_back(Owner, &load, stable[1].name, true);
  processes.emplace_back(Churner, &load, Path("c"), Path("base"));
  processes.emplace_back(Reader, &load, std::cref(stable));
  processes.emplace_back(Reader, &load, std::cref(stable));
  for (std::thread& process : processes) process.join();

  // Afterwards: the stable indexes as they were, nothing else left.
  for (const Stable& index : stable) {
    IdxRun show = RunIdx({"show", index.name, "--json"});
    if (show.status != 0 || WithoutLastUpdate(show.out) != index.definition) {
      findings.Add(kDefinitionChanged, "after the load: " + show.err +
                                           Difference(WithoutLastUpdate(show.out),
                                                      index.definition));
    }
  }
  std::set<std::string> folders;
  for (const auto& entry : std::filesystem::directory_iterator(Path("base"))) {
    if (entry.is_directory()) folders.insert(entry.path().filename().string());
  }
  std::set<std::string> wanted = {stable[0].name, stable[1].name};
  if (folders != wanted) {
    std::string seen;
    for (const std::string& folder : folders) seen += folder + " ";
    findings.Add(kLeftoverFolder, "after the load the base directory holds " + seen);
  }
  IdxRun list = RunIdx({"list", "--json"});
  if (list.out.find("Churn") != std::string::npos) findings.Add(kNamelessEntry, list.out);
  findings.Report();
}

}  // namespace
}  // namespace e2e
