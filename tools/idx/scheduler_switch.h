// The library's scheduler switch ("Show Scheduler" of the Indexing key),
// which IDXUTIL_ShowScheduler reads for every host: idx sets it when it
// hands run-due to the system's timer and clears it when it takes it back.
#ifndef IDX_SCHEDULER_SWITCH_H_
#define IDX_SCHEDULER_SWITCH_H_

namespace idx {

// Stores the switch as REG_DWORD 1 or 0. False when the registry store
// refuses the write.
bool SetSchedulerSwitch(bool on);

}  // namespace idx

#endif  // IDX_SCHEDULER_SWITCH_H_
