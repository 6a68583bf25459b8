// The one place where an index is built or extended: fills the engine's
// index job record, shows the default progress dialog when the host has no
// progress callback, runs the job on the caller's thread and turns what
// happened into a CINDEXERR. One job at a time per engine context.
#ifndef IDXLIB_INDEXING_JOB_RUNNER_H_
#define IDXLIB_INDEXING_JOB_RUNNER_H_

#include "core/internal_api.h"

struct IDXENGINECONTEXT;

namespace idxlib {

// Runs one index job. create non-zero: a new index in `folder` (made when
// missing); zero: files added to the index of an existing folder, and both
// sets required. The sensitivity flags (their low 16 bits) take effect for
// a create job only, and so does code_words (non-zero: '_' joins words in
// the new index). Returns CINDEXERR_FAILED (0) for an unusable or
// uninitialised context, a null argument, a folder that is missing, cannot
// be made or does not fit the engine's field, a type set that cannot be
// turned into name lists, or a location list that cannot be written; else
// CINDEXERR_CANCELLED when anyone asked to stop, else the result that the
// engine's messages set (CINDEXERR_OK when none).
IDXLIB_INTERNAL_API int RunIndexJob(IDXENGINECONTEXT* context, const char* name,
                                    const char* folder, const char* type_set,
                                    const char* location_set, int scan_binary, int create,
                                    int sensitivity_flag2, int sensitivity_flag1,
                                    int code_words = 0);

}  // namespace idxlib

#endif  // IDXLIB_INDEXING_JOB_RUNNER_H_
