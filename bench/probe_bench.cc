// Cost of one pointer probe on a small valid object, beside copying the
// same bytes and beside one trivial system call, measured in the same run.
// The probes sit on every entry point's path, so their cost is read as a
// ratio to those baselines.

#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>

#include <benchmark/benchmark.h>

#include "win32/probes.h"

namespace {

// The size of a typical checked object: a handle's private record.
struct Object {
  char bytes[64];
};

Object object;

void BM_CopyBaseline(benchmark::State& state) {
  Object copy;
  for (auto _ : state) {
    benchmark::DoNotOptimize(&object);
    std::memcpy(&copy, &object, sizeof copy);
    benchmark::DoNotOptimize(&copy);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_CopyBaseline);

// The probes ask the kernel; one trivial system call shows that floor.
void BM_SystemCallBaseline(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(syscall(SYS_getppid));
}
BENCHMARK(BM_SystemCallBaseline);

void BM_IsBadReadPtr(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(IsBadReadPtr(&object, sizeof object));
  }
}
BENCHMARK(BM_IsBadReadPtr);

void BM_IsBadWritePtr(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(IsBadWritePtr(&object, sizeof object));
  }
}
BENCHMARK(BM_IsBadWritePtr);

// A short name, as most host texts are, probed as every entry point does.
void BM_IsBadStringPtrA(benchmark::State& state) {
  static const char kName[] = "ALPHA01";
  for (auto _ : state) {
    benchmark::DoNotOptimize(IsBadStringPtrA(kName, 1u << 24));
  }
}
BENCHMARK(BM_IsBadStringPtrA);

INT_PTR Callback() { return 0; }

void BM_IsBadCodePtr(benchmark::State& state) {
  FARPROC function = &Callback;
  for (auto _ : state) {
    benchmark::DoNotOptimize(function);
    benchmark::DoNotOptimize(IsBadCodePtr(function));
  }
}
BENCHMARK(BM_IsBadCodePtr);

}  // namespace
