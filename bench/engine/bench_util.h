// Small helpers shared by the engine benchmark programs: a wall clock, the
// process's peak memory, walking a corpus and printing result lines. No
// state; every function is safe to call from any thread.
#ifndef IDXLIB_BENCH_ENGINE_BENCH_UTIL_H_
#define IDXLIB_BENCH_ENGINE_BENCH_UTIL_H_

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

// Seconds on a monotonic clock; only differences mean anything.
double NowSeconds();

// Peak resident memory of this process so far, in KiB (ru_maxrss).
long PeakRssKiB();

// A regular file of a corpus and its size in bytes.
struct CorpusFile {
  std::string path;
  uint64_t size = 0;
};

// Every regular file under `root`, sorted by path. Symbolic links are not
// followed and not listed. Returns false (and leaves `files` partly filled)
// when `root` cannot be opened.
bool ListCorpus(const std::string& root, std::vector<CorpusFile>* files);

// The sum of the sizes of the regular files under `root` (0 when it cannot
// be read); the same measure is used for corpora and index folders.
uint64_t TreeBytes(const std::string& root);

// Reads a whole file into `out`; false when it cannot be opened or read.
bool ReadWholeFile(const std::string& path, std::string* out);

// The median of `values` (0 for none); takes a copy to sort.
double Median(std::vector<double> values);

// Prints one result line "RESULT <name> key=value ..." on stdout, the form
// run.sh reads. `fields` holds "key=value" items; values hold no blanks.
void PrintResult(const std::string& name, const std::vector<std::string>& fields);

// Formats a number for a result field with a fixed count of decimals.
std::string Fixed(double value, int decimals);

}  // namespace bench

#endif  // IDXLIB_BENCH_ENGINE_BENCH_UTIL_H_
