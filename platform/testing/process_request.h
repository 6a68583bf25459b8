// What a test asks of a program run as a separate process, and what came
// of it: the one interface of the POSIX and Windows process runners
// (process_runner.h in each system's folder).
#ifndef IDXLIB_TESTING_PROCESS_REQUEST_H_
#define IDXLIB_TESTING_PROCESS_REQUEST_H_

#include <string>
#include <vector>

namespace idxlib_testing {

struct ProcessRequest {
  std::string program;            // the program's path
  std::vector<std::string> args;  // the arguments after the program's name
  // "NAME=VALUE" entries set in the child's environment on top of the
  // caller's (empty: the caller's environment as it is).
  std::vector<std::string> environment;
  std::string folder;      // the working folder; empty: the caller's
  int time_limit_seconds = 0;  // 0: none
  // POSIX only: a descriptor of the caller's that takes the child's output
  // instead of the capture (-1: captured into ProcessResult::out).
  int stdout_descriptor = -1;
};

struct ProcessResult {
  bool started = false;
  std::string why;  // why it did not start
  // The exit status; on POSIX 128 + the signal when a signal ended it.
  int status = -1;
  bool timed_out = false;  // ended by the runner at the time limit
  std::string out;
  std::string err;
};

}  // namespace idxlib_testing

#endif  // IDXLIB_TESTING_PROCESS_REQUEST_H_
