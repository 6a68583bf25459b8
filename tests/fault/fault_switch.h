// The fault switch of the tests: makes the Nth file, registry or allocation
// call of the platform layer fail, as a full disk, an unreadable file, a
// store that cannot be written or a heap that is out of memory would. It
// lives only in the test programs that link it: they define the platform
// functions themselves (the dynamic linker takes a program's definition
// first) and pass each call on to the platform library unless the switch
// says fail, so the shipped libraries carry no trace of it.
// Counts only the calls of the thread that armed it (the engine's own
// threads never change the count); not meant for two arming threads.
#ifndef TESTS_FAULT_FAULT_SWITCH_H_
#define TESTS_FAULT_FAULT_SWITCH_H_

namespace fault {

enum class Family {
  kFile,        // opens, reads, writes, deletes, folders, folder search, profile reads
  kRegistry,    // opening, creating, reading, writing, listing and deleting keys and values
  kAllocation,  // global memory blocks and allocations that ask for null on failure
};

const char* FamilyName(Family family);

// From now on the `fail_at`th call of `family` (1 for the next) fails, and
// with `persistent` every later one as well. Counts start again at 0. With
// `only` (a function name such as "WriteFile") only that function's calls
// count and fail.
// REQUIRES: fail_at >= 1.
void Arm(Family family, long fail_at, bool persistent, const char* only = nullptr);
// Every call succeeds or fails on its own merits again; the counts stay
// readable.
void Disarm();

// Calls of the armed family since the last Arm, failed ones included.
long Calls();
// Calls that the switch made fail since the last Arm.
long Failures();
// The function whose call failed first since the last Arm; "" for none.
const char* FirstFailed();

}  // namespace fault

#endif  // TESTS_FAULT_FAULT_SWITCH_H_
