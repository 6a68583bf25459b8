// What one TextSearch costs a host through a handle already made, the found
// paths read back into a CLIST of CSTRING: one word, a word taken as a
// substring (match mode 3) and a phrase. Beside them, measured in the same
// run, two baselines: reading the one-word search's listing file back into a
// list (the part of every search the library does after the engine is done)
// and one FindIndexByFileInfo over the single definition. The ratios
// against the listing read are printed at the end.
//
// The corpus is indexed once, before the first benchmark, into a scratch
// folder with its own registry; the corpus itself is only read. It is the
// first argument left after the benchmark flags, else $IDXLIB_BENCH_CORPUS,
// else /usr/include. The engine is the one beside the library.
//
// Each benchmark runs in repetitions; the aggregates (median first) are
// reported, and the counter call_median_ms is the median of single calls
// within a repetition. The counter files is the number of files found.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "baseutil/cfilestr.h"
#include "baseutil/clist.h"
#include "baseutil/cstring.h"
#include "core/engine_context.h"
#include "idxlib/cidxdef.h"
#include "idxlib/cidxreg.h"
#include "idxlib/cindex.h"
#include "search/listing_file.h"
#include "search/string_list.h"

namespace {

namespace fs = std::filesystem;

constexpr int kRepetitions = 15;
constexpr const char* kDefaultCorpus = "/usr/include";

std::string corpus_dir = kDefaultCorpus;

int AcceptProgress(_CINDEX_IPROGRESS_CBDATA* data, void*) {
  benchmark::DoNotOptimize(data->percentDone);
  return 1;
}
int AcceptIdle(void*) { return 1; }

double Milliseconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

double MedianOf(std::vector<double> values) {
  if (values.empty()) return 0;
  auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

// The scratch folder, registry, handle and index for the whole run. The
// index is built on first use and deleted, with the folder, at exit.
class Setup {
 public:
  Setup() {
    std::error_code failed;
    std::string pattern = (fs::temp_directory_path(failed) / "idxlib_search_bench_XXXXXX").string();
    if (failed || mkdtemp(pattern.data()) == nullptr) {
      error_ = "cannot make a scratch folder";
      return;
    }
    root_ = pattern;
    std::string base = root_ + "/base";
    if (!fs::create_directories(base, failed)) {
      error_ = "cannot make the base folder";
      return;
    }
    setenv("IDXLIB_REGISTRY", (root_ + "/registry.db").c_str(), 1);
    setenv("XDG_DATA_HOME", (root_ + "/data").c_str(), 1);
    CIDXREG().SetIndexBaseDir(base.c_str());
    index_ = new CINDEX;
    index_->SetCallbacks(AcceptProgress, nullptr, nullptr, nullptr, nullptr, nullptr, AcceptIdle,
                         nullptr);
    if (!index_->IsValid() || !index_->IsEngineInitialized()) {
      error_ = "no engine module";
      return;
    }
    Build(base);
  }

  ~Setup() {
    if (index_ != nullptr) {
      if (!short_name_.empty()) {
        CINDEXERR deleted = index_->DeleteIndexFile(short_name_.c_str());
        if (deleted != CINDEXERR_OK) std::fprintf(stderr, "DeleteIndexFile: %d\n", deleted);
      }
      delete index_;
    }
    std::error_code ignored;
    if (!root_.empty()) fs::remove_all(root_, ignored);
  }

  const char* Error() const { return error_.empty() ? nullptr : error_.c_str(); }
  CINDEX& Index() { return *index_; }
  const std::string& ShortName() const { return short_name_; }
  const std::string& WordListing() const { return word_listing_; }

  // The one-word search's listing file, kept in the scratch folder for the
  // baseline (the handle reuses its own listing file on every search).
  void KeepListing(const char* listing) {
    if (!word_listing_.empty()) return;
    std::string kept = root_ + "/word_listing.txt";
    std::error_code failed;
    fs::copy_file(listing, kept, fs::copy_options::overwrite_existing, failed);
    if (!failed) word_listing_ = kept;
  }

 private:
  void Build(const std::string& base) {
    std::error_code failed;
    if (!fs::is_directory(corpus_dir, failed)) {
      error_ = "the corpus is not a folder: " + corpus_dir;
      return;
    }
    CIDXDEF definition;
    definition.IndexDescription = "Search benchmark corpus";
    definition.GetShortIndexName(nullptr);
    definition.IndexLocation = base.c_str();
    definition.IndexDir = definition.IndexLocation;
    definition.IndexDir.AppendSubdir(definition.ShortIndexName);
    definition.DataFileName = definition.IndexDir;
    definition.DataFileName.AppendFile("corpus.ini");
    CFILESTR types;
    types.AppendFileSpec("*.*", 0);
    CFILESTR places;
    places.AppendFileSpec(corpus_dir.c_str(), kFileSpecSubfolders);
    definition.FileTypeSet = types;
    definition.FileLocationSet = places;

    auto start = std::chrono::steady_clock::now();
    CINDEXERR built = index_->CreateIndexFile(definition);
    double seconds = Milliseconds(std::chrono::steady_clock::now() - start) / 1000;
    if (built < CINDEXERR_OK) {
      error_ = "CreateIndexFile failed: " + std::to_string(built);
      return;
    }
    short_name_ = static_cast<const char*>(definition.ShortIndexName);
    std::fprintf(stderr, "index %s over %s built in %.2f s (result %d)\n", short_name_.c_str(),
                 corpus_dir.c_str(), seconds, built);
  }

  std::string root_;
  std::string error_;
  std::string short_name_;
  std::string word_listing_;
  CINDEX* index_ = nullptr;
};

std::unique_ptr<Setup>& SharedSlot() {
  static std::unique_ptr<Setup> setup;
  return setup;
}

Setup& Shared() {
  if (!SharedSlot()) SharedSlot() = std::make_unique<Setup>();
  return *SharedSlot();
}

// Median per benchmark name (of the repetitions' means), for the ratios.
std::map<std::string, double>& Medians() {
  static std::map<std::string, double> medians;
  return medians;
}

bool Ready(benchmark::State& state) {
  const char* error = Shared().Error();
  if (error != nullptr) state.SkipWithError(error);
  return error == nullptr;
}

// One search per iteration into a list of CSTRING, as a host holds it.
void SearchBenchmark(benchmark::State& state, const char* request, long match_mode) {
  if (!Ready(state)) return;
  Setup& setup = Shared();
  CSTRING prototype;
  CLIST found(&prototype, 0, CLISTTYPE_DEFAULT);
  long files = 0;
  long hits = 0;
  std::vector<double> calls;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    CINDEXERR result = setup.Index().TextSearch(request, match_mode, setup.ShortName().c_str(),
                                                nullptr, nullptr, &found, &files, &hits);
    calls.push_back(Milliseconds(std::chrono::steady_clock::now() - start));
    if (result != CINDEXERR_OK) {
      state.SkipWithError(("TextSearch: " + std::to_string(result)).c_str());
      return;
    }
    benchmark::DoNotOptimize(found.GetItem(0));
  }
  if (found.GetCount() != static_cast<unsigned int>(files)) {
    std::fprintf(stderr, "%s: %u paths read back, %ld files reported\n", request,
                 found.GetCount(), files);
  }
  state.counters["files"] = static_cast<double>(found.GetCount());
  state.counters["hits"] = static_cast<double>(hits);
  state.counters["call_median_ms"] = MedianOf(calls);
}

void BM_SearchWord(benchmark::State& state) {
  SearchBenchmark(state, "mutex", 0);
  if (state.error_occurred()) return;
  Shared().KeepListing(Shared().Index().context->listingListPath);
}
BENCHMARK(BM_SearchWord)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(kRepetitions)
    ->ReportAggregatesOnly(true);

void BM_SearchSubstring(benchmark::State& state) { SearchBenchmark(state, "utex", 3); }
BENCHMARK(BM_SearchSubstring)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(kRepetitions)
    ->ReportAggregatesOnly(true);

void BM_SearchPhrase(benchmark::State& state) { SearchBenchmark(state, "\"unsigned int\"", 0); }
BENCHMARK(BM_SearchPhrase)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(kRepetitions)
    ->ReportAggregatesOnly(true);

// Baseline: the one-word search's results read back alone (every line's
// file checked to exist), with no engine work.
void BM_BaselineReadListing(benchmark::State& state) {
  if (!Ready(state)) return;
  const std::string& listing = Shared().WordListing();
  if (listing.empty()) {
    state.SkipWithError("no listing kept from the one-word search");
    return;
  }
  CSTRINGLIST found;
  std::vector<double> calls;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    found.DeleteAll();
    idxlib::ReadListingFile(listing.c_str(), &found);
    calls.push_back(Milliseconds(std::chrono::steady_clock::now() - start));
    benchmark::DoNotOptimize(found.GetItem(0));
  }
  state.counters["files"] = static_cast<double>(found.GetCount());
  state.counters["call_median_ms"] = MedianOf(calls);
}
BENCHMARK(BM_BaselineReadListing)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(kRepetitions)
    ->ReportAggregatesOnly(true);

// Second baseline: one lookup over the single definition (registry read,
// no engine).
void BM_BaselineFindIndexByFileInfo(benchmark::State& state) {
  if (!Ready(state)) return;
  std::string folder = corpus_dir + "/sys";
  char answer[1024];
  std::vector<double> calls;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(
        Shared().Index().FindIndexByFileInfo("types.h", folder.c_str(), answer, sizeof(answer)));
    calls.push_back(Milliseconds(std::chrono::steady_clock::now() - start));
  }
  state.counters["call_median_ms"] = MedianOf(calls);
}
BENCHMARK(BM_BaselineFindIndexByFileInfo)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(kRepetitions)
    ->ReportAggregatesOnly(true);

// Keeps the console output and notes each benchmark's median of means.
class MedianReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median" &&
          !run.error_occurred) {
        Medians()[run.run_name.function_name] = run.GetAdjustedRealTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

void PrintRatios() {
  const auto& medians = Medians();
  auto baseline = medians.find("BM_BaselineReadListing");
  if (baseline == medians.end() || baseline->second <= 0) return;
  std::printf("\nMedian times against BM_BaselineReadListing (%.4f ms):\n", baseline->second);
  for (const auto& [name, median] : medians) {
    std::printf("  %-34s %10.4f ms  x%.2f\n", name.c_str(), median, median / baseline->second);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const char* from_environment = getenv("IDXLIB_BENCH_CORPUS");
  if (from_environment != nullptr && from_environment[0] != '\0') corpus_dir = from_environment;
  benchmark::Initialize(&argc, argv);
  if (argc >= 2 && argv[1][0] != '-') {
    corpus_dir = argv[1];
    for (int i = 1; i + 1 < argc; ++i) argv[i] = argv[i + 1];
    --argc;
  }
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  PrintRatios();
  // The index and scratch folder go while the library is still whole.
  SharedSlot().reset();
  benchmark::Shutdown();
  return 0;
}
