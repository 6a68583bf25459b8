// Faults the worker plays on request, so that tests can show what the
// engine does with a worker that crashes, hangs, eats memory or breaks the
// stream. Off unless the environment sets IDXLIB_WORKER_FAULTS=1; then a
// file whose bytes hold "%idxlib-fault:crash", ":hang", ":hog", ":garble"
// or ":flood" (a reply claiming more text than asked) makes the worker do
// that before extracting it.
#ifndef ENGINE_EXTRACTORS_WORKER_FAULTS_H_
#define ENGINE_EXTRACTORS_WORKER_FAULTS_H_

#include <string>

namespace dtss {

void ApplyTestFault(const std::string& content);

}  // namespace dtss

#endif  // ENGINE_EXTRACTORS_WORKER_FAULTS_H_
