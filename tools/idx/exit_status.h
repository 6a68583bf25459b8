// The exit statuses of idx. Scripts rely on them, so the numbers never
// change meaning.
#ifndef IDX_EXIT_STATUS_H_
#define IDX_EXIT_STATUS_H_

namespace idx {

constexpr int kExitOk = 0;
// A search found nothing; `which`: no index covers the path.
constexpr int kExitNothingFound = 1;
constexpr int kExitUsage = 2;
// Any failure that has no status of its own.
constexpr int kExitFailed = 3;
constexpr int kExitNoSuchIndex = 4;
// Another update, rebuild or search holds the index.
constexpr int kExitBusy = 5;
// The engine is missing, incomplete or did not start.
constexpr int kExitEngine = 6;
// The index files are missing, damaged or of another version.
constexpr int kExitIndexDamaged = 7;
// An update or rebuild was done, but some of its locations could not be
// reached; their files were kept as indexed.
constexpr int kExitLocationsUnreachable = 8;
// A job stopped by a signal ends with 128 plus the signal's number, as a
// shell reports a program killed by it (130 for Ctrl-C).
constexpr int kExitSignalBase = 128;

}  // namespace idx

#endif  // IDX_EXIT_STATUS_H_
