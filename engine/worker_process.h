// One running extractor worker: a child process joined to the engine by one
// byte stream, its standard input and output. Each system has its own file
// (worker_process_posix.cc here). An object is used by one thread at a time;
// ending it ends the process, whatever it was doing.
#ifndef ENGINE_WORKER_PROCESS_H_
#define ENGINE_WORKER_PROCESS_H_

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace dtss {

using WorkerDeadline = std::chrono::steady_clock::time_point;

class WorkerProcess {
 public:
  // Starts `program` with `arguments`, in a process group of its own (a
  // Ctrl-C at the terminal goes to the host, which stops the job). Null when
  // it cannot be started; *why then says why.
  static std::unique_ptr<WorkerProcess> Start(const std::string& program,
                                              const std::vector<std::string>& arguments,
                                              std::string* why);
  virtual ~WorkerProcess() = default;  // kills the process and reaps it

  // Writes or reads exactly `size` bytes. False when the worker has gone or
  // broken the stream, `deadline` has passed, or `keepGoing` (asked about
  // every 50 ms while waiting; may be empty) returned false; *why then says
  // which, and the process is of no further use.
  virtual bool Write(const char* data, size_t size, WorkerDeadline deadline,
                     const std::function<bool()>& keepGoing, std::string* why) = 0;
  virtual bool Read(char* data, size_t size, WorkerDeadline deadline,
                    const std::function<bool()>& keepGoing, std::string* why) = 0;
};

// The worker program installed beside the module that holds the engine (the
// engine library, or a program the engine is linked into); empty where the
// system has no worker.
std::string WorkerProgramPath();

}  // namespace dtss

#endif  // ENGINE_WORKER_PROCESS_H_
