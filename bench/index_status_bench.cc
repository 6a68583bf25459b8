// What the library itself costs the engine per status message (the engine
// waits for each callback), and what one FindIndexByFileInfo costs over 100
// definitions. Each is set beside a baseline measured in the same run: the
// host callback called directly, and reading the 100 definitions alone.
//
// Needs an engine module for a valid handle: the test engine of the build
// tree when it was built, else the engine beside the library.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/engine_context.h"
#include "idxlib/cidxdef.h"
#include "idxlib/cidxreg.h"
#include "idxlib/cindex.h"
#include "indexing/status_handler.h"

namespace {

namespace fs = std::filesystem;

// The definitions are named IDX1000 to IDX1099. The fixed names further down (IDX1050,
// /data/folder50) belong to definition 50, so they hold only while this count stays above 50.
constexpr int kDefinitions = 100;

// The callbacks do almost nothing, so the time measured through the handler is the library's own.
// DoNotOptimize keeps the compiler from dropping the field read.
int AcceptProgress(_CINDEX_IPROGRESS_CBDATA* data, void*) {
  benchmark::DoNotOptimize(data->percentDone);
  return 1;
}
int AcceptFile(_CINDEX_SFILEFOUND_CBDATA* data, void*) {
  benchmark::DoNotOptimize(data->filePath);
  return 1;
}
int AcceptIdle(void*) { return 1; }

// One scratch folder, registry and handle for the whole run.
struct Setup {
  // The environment is set before the first library call, so that the definitions land in the
  // scratch registry and not in the user's own.
  Setup() {
    char pattern[] = "/tmp/idxlib_status_bench_XXXXXX";
    root = mkdtemp(pattern);
    std::string base = root + "/base";
    fs::create_directories(base);
    setenv("IDXLIB_REGISTRY", (root + "/registry.db").c_str(), 1);
    setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
    fs::path program = fs::read_symlink("/proc/self/exe");
    // Two levels up from the program: build/bench/prog gives build/tests/test_engine/complete.
    fs::path test_engine = program.parent_path().parent_path() / "tests/test_engine/complete";
    if (fs::exists(test_engine / "libdtsdll.so")) setenv("LD_LIBRARY_PATH", test_engine.c_str(), 1);
    CIDXREG().SetIndexBaseDir(base.c_str());
    for (int i = 0; i < kDefinitions; ++i) {
      std::string name = "IDX" + std::to_string(1000 + i);
      std::string dir = base + "/" + name;
      CIDXDEF definition;
      definition.ShortIndexName = name.c_str();
      definition.IndexDescription = ("Index " + name).c_str();
      definition.IndexLocation = base.c_str();
      definition.IndexDir = dir.c_str();
      definition.DataFileName = (dir + "/" + name + ".ini").c_str();
      definition.FileTypeSet = "*.txt;*.doc;*.bak|2";
      // Each definition gets a folder of its own while the file types are the same for all, so
      // only the folder tells them apart. For i = 50 this is "/data/folder50|1", the one folder
      // that holds /data/folder50/sub.
      definition.FileLocationSet = ("/data/folder" + std::to_string(i) + "|1").c_str();
      definition.Reg_WriteDefinition();
    }
    found_file = root + "/found.txt";
    std::ofstream(found_file) << "x";
    index = new CINDEX;
    index->SetCallbacks(AcceptProgress, nullptr, nullptr, nullptr, AcceptFile, nullptr, AcceptIdle,
                        nullptr);
    // Comes after the definitions are written, and only on a valid handle. An invalid handle is
    // kept, so that the benchmarks can test it and skip with an error.
    if (index->IsValid()) idxlib::RefreshDefinitions(index->context);
  }
  // The handle goes first, while its scratch folder still exists.
  ~Setup() {
    delete index;
    fs::remove_all(root);
  }
  std::string root;
  std::string found_file;
  CINDEX* index = nullptr;
};

// Built on the first call, whichever benchmark a filter lets run first. Callers fetch it before
// their timed loop, so the setup is not measured.
Setup& Shared() {
  static Setup setup;
  return setup;
}

// Fields not named here stay zero. The size is filled in after the memset, which would wipe it.
// The texts are string literals, so the pointers stay valid in the returned copy.
idxengine::EngineProgressRecord ProgressRecord() {
  idxengine::EngineProgressRecord record;
  std::memset(&record, 0, sizeof(record));
  record.size = sizeof(record);
  record.stage = 4;
  record.indexName = "IDX1050";
  record.fileName = "report.txt";
  record.fileFolder = "/data/folder50";
  record.typeCode = 203;
  record.wordCount = 1234;
  return record;
}

// Needs no setup, so it reports a time even without an engine module.
void BM_BaselineHostProgressCallback(benchmark::State& state) {
  _CINDEX_IPROGRESS_CBDATA data = {};
  for (auto _ : state) benchmark::DoNotOptimize(AcceptProgress(&data, nullptr));
}
BENCHMARK(BM_BaselineHostProgressCallback);

void BM_StatusIndexProgress(benchmark::State& state) {
  Setup& setup = Shared();
  if (!setup.index->IsValid()) {
    state.SkipWithError("no engine module");
    return;
  }
  // Record and message are built once and reused, so the loop times only the handler. The message
  // points at this local record, which must outlive the loop.
  idxengine::EngineProgressRecord record = ProgressRecord();
  idxengine::EngineStatusMessage message;
  std::memset(&message, 0, sizeof(message));
  // The code goes with the field that is filled: 3004 with progress, 2004 with text, and 1001 with
  // neither.
  message.code = 3004;
  message.progress = &record;
  for (auto _ : state) {
    benchmark::DoNotOptimize(idxlib::EngineStatusHandler(setup.index->context, &message));
  }
}
BENCHMARK(BM_StatusIndexProgress);

void BM_StatusContinueQuery(benchmark::State& state) {
  Setup& setup = Shared();
  if (!setup.index->IsValid()) {
    state.SkipWithError("no engine module");
    return;
  }
  idxengine::EngineStatusMessage message;
  std::memset(&message, 0, sizeof(message));
  message.code = 1001;
  for (auto _ : state) {
    benchmark::DoNotOptimize(idxlib::EngineStatusHandler(setup.index->context, &message));
  }
}
BENCHMARK(BM_StatusContinueQuery);

void BM_StatusFileFound(benchmark::State& state) {
  Setup& setup = Shared();
  if (!setup.index->IsValid()) {
    state.SkipWithError("no engine module");
    return;
  }
  idxengine::EngineStatusMessage message;
  std::memset(&message, 0, sizeof(message));
  message.code = 2004;
  // Borrowed from the shared setup, which outlives the benchmark. The path names a real one-byte
  // file.
  message.text = setup.found_file.c_str();
  for (auto _ : state) {
    benchmark::DoNotOptimize(idxlib::EngineStatusHandler(setup.index->context, &message));
  }
}
BENCHMARK(BM_StatusFileFound);

void BM_BaselineReadDefinitions100(benchmark::State& state) {
  // Called only for its effect, the written definitions. The handle is not tested, since the loop
  // reads definitions without it.
  Shared();
  for (auto _ : state) {
    // Ends at the first index that cannot be read: 0 to 99 succeed and 100 fails, so one iteration
    // makes 101 read calls. Constructing a fresh CIDXDEF for each is part of the baseline.
    for (unsigned int i = 0;; ++i) {
      CIDXDEF definition;
      if (!definition.Reg_ReadDefinition(i)) break;
      benchmark::DoNotOptimize(definition.FileTypeSet);
    }
  }
}
BENCHMARK(BM_BaselineReadDefinitions100)->Unit(benchmark::kMicrosecond);

void BM_FindIndexByFileInfo100(benchmark::State& state) {
  Setup& setup = Shared();
  if (!setup.index->IsValid()) {
    state.SkipWithError("no engine module");
    return;
  }
  char answer[1024];
  for (auto _ : state) {
    // The file matches the *.txt type that all definitions share, so the folder must decide.
    // Subtract the read baseline to see what the matching adds.
    benchmark::DoNotOptimize(
        setup.index->FindIndexByFileInfo("report.txt", "/data/folder50/sub", answer, sizeof(answer)));
  }
}
BENCHMARK(BM_FindIndexByFileInfo100)->Unit(benchmark::kMicrosecond);

}  // namespace
