// What a finished create, update or rebuild writes into the stored
// definition of its index: the last-run stamps, with the sets and switches
// the index was made with. The rest of the definition belongs to others
// (schedules, description) and may have changed while the job ran.
#ifndef IDXLIB_INDEXING_JOB_STAMPS_H_
#define IDXLIB_INDEXING_JOB_STAMPS_H_

#include "idxlib/cidxdef.h"

namespace idxlib {

// Which of the stamps a job sets.
enum class JobStamps { kUpdate, kUpdateAndRebuild };

// Stamps `ran` (LastUpdate, and LastRebuild for kUpdateAndRebuild, with the
// local time now), then writes the definition as stored now under its
// registry entry with only what the job owns taken from `ran`: those stamps,
// FileTypeSet, FileLocationSet, Sensitivity and ScanBinaryFiles. Everything
// else is kept as stored, so a change written while the job ran stays.
// Nothing is written when the entry is gone or its definition cannot be
// read: a deleted index is not brought back. True when written.
// REQUIRES: the caller holds the index's lock for sole use.
bool RecordJobStamps(CIDXDEF* ran, JobStamps stamps);

}  // namespace idxlib

#endif  // IDXLIB_INDEXING_JOB_STAMPS_H_
