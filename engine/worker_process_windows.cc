// Windows has no extractor worker yet: the engine extracts every file in
// process, reading PDF, office and e-book files as binary files.
#include "worker_process.h"

namespace dtss {

std::unique_ptr<WorkerProcess> WorkerProcess::Start(const std::string&,
                                                    const std::vector<std::string>&,
                                                    std::string* why) {
  *why = "this build has no extractor worker";
  return nullptr;
}

std::string WorkerProgramPath() { return std::string(); }

}  // namespace dtss
