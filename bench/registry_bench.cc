// Cost of registry reads through the SQLite-backed store: one value read on
// an open key, and the open + read + close that a lookup of a setting does.
// The in-memory map lookup is the baseline to read the ratios against. The
// store is a temporary file of its own, removed when the program ends.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#include "win32/errors.h"
#include "win32/registry.h"

namespace {

constexpr char kKeyPath[] = "Software\\idxlib";  // two levels below the root
constexpr char kValueName[] = "Base Directory";
constexpr char kValue[] = "/srv/indexes/idxlib";

class TemporaryStore {
 public:
  TemporaryStore() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "registry_bench_XXXXXX").string();
    // mkdtemp replaces the X's in place, so pattern then holds the real path. An empty folder_
    // marks failure and keeps the destructor from removing anything.
    folder_ = mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
    // Must precede the first registry call, so that the key is created in the temporary store.
    setenv("IDXLIB_REGISTRY", (folder_ + "/registry.db").c_str(), 1);
    HKEY key = nullptr;
    // The && stops at a failed create, so the value is never set through a null key. sizeof kValue
    // counts the terminating null: 19 characters, 20 bytes.
    ok_ = RegCreateKeyExA(HKEY_LOCAL_MACHINE, kKeyPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                          &key, nullptr) == ERROR_SUCCESS &&
          RegSetValueExA(key, kValueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(kValue),
                         sizeof kValue) == ERROR_SUCCESS;
    RegCloseKey(key);
  }
  ~TemporaryStore() {
    std::error_code ignored;
    // The error_code overload reports a failed removal in ignored instead of throwing a filesystem
    // error from the destructor.
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
  }
  bool ok() const { return ok_; }

 private:
  std::string folder_;
  bool ok_ = false;
};

// Created on first use, before a timed loop starts, and destroyed at normal program exit. The map
// baseline never touches it.
TemporaryStore& Store() {
  static TemporaryStore store;
  return store;
}

void BM_BaselineInMemoryValueLookup(benchmark::State& state) {
  std::map<std::string, std::string> values = {{"Other", "x"}, {kValueName, kValue}, {"Z", "y"}};
  char buffer[256];
  for (auto _ : state) {
    auto found = values.find(kValueName);
    // Copies the same 20 bytes a registry query returns, terminator included. The key is in the
    // map, so find cannot miss.
    std::memcpy(buffer, found->second.c_str(), found->second.size() + 1);
    benchmark::DoNotOptimize(buffer);
  }
}
BENCHMARK(BM_BaselineInMemoryValueLookup);

void BM_RegistryQueryValueOnOpenKey(benchmark::State& state) {
  if (!Store().ok()) {
    state.SkipWithError("no registry store");
    return;
  }
  HKEY key = nullptr;
  // Opened once outside the loop, so that only the query is timed.
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kKeyPath, 0, KEY_READ, &key) != ERROR_SUCCESS) {
    state.SkipWithError("cannot open the key");
    return;
  }
  BYTE buffer[256];
  for (auto _ : state) {
    // The query takes the buffer's capacity here and overwrites it with the value's length, 256
    // becoming 20. Without the reset, later passes would offer only 20 bytes.
    DWORD size = sizeof buffer;
    DWORD type = 0;
    LSTATUS status = RegQueryValueExA(key, kValueName, nullptr, &type, buffer, &size);
    if (status != ERROR_SUCCESS) state.SkipWithError("query failed");
    benchmark::DoNotOptimize(buffer);
  }
  RegCloseKey(key);
}
BENCHMARK(BM_RegistryQueryValueOnOpenKey);

void BM_RegistryOpenQueryCloseTwoLevelsDeep(benchmark::State& state) {
  if (!Store().ok()) {
    state.SkipWithError("no registry store");
    return;
  }
  BYTE buffer[256];
  for (auto _ : state) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kKeyPath, 0, KEY_READ, &key) != ERROR_SUCCESS) {
      state.SkipWithError("cannot open the key");
      // Nothing was opened in this pass, so there is no key to close.
      break;
    }
    DWORD size = sizeof buffer;
    LSTATUS status = RegQueryValueExA(key, kValueName, nullptr, nullptr, buffer, &size);
    if (status != ERROR_SUCCESS) state.SkipWithError("query failed");
    // Closing is part of the measured cost, and it keeps the loop from piling up open keys.
    RegCloseKey(key);
    benchmark::DoNotOptimize(buffer);
  }
}
BENCHMARK(BM_RegistryOpenQueryCloseTwoLevelsDeep);

}  // namespace
