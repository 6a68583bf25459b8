// Runs an outside program several times and reports its median wall time,
// its median CPU time (user and system, the child's and its children's,
// from wait4) and its peak memory (the child's ru_maxrss), so that the
// comparison programs are measured the same way on every machine without
// /usr/bin/time or a timing tool. Prints one RESULT line (bench_util.h).
//
//   run_timed --name NAME [--runs N] [--warmup W] [--log FILE]
//             [--ok-status 0,1] -- PROGRAM ARGS...
//
// The program's output goes to --log (appended) or to /dev/null. Exit
// status 1 when a run fails to start, is killed, or exits with a status not
// in --ok-status (default 0).

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "bench_util.h"

extern char** environ;

namespace {

struct Arguments {
  std::string name;
  std::string log = "/dev/null";
  int runs = 1;
  int warmup = 0;
  std::set<int> okStatus{0};
  std::vector<char*> program;
};

bool ParseArguments(int argc, char** argv, Arguments* args) {
  int i = 1;
  for (; i < argc; ++i) {
    std::string flag = argv[i];
    if (flag == "--") {
      ++i;
      break;
    }
    if (i + 1 >= argc) return false;
    std::string value = argv[++i];
    if (flag == "--name") {
      args->name = value;
    } else if (flag == "--runs") {
      args->runs = std::atoi(value.c_str());
    } else if (flag == "--warmup") {
      args->warmup = std::atoi(value.c_str());
    } else if (flag == "--log") {
      args->log = value;
    } else if (flag == "--ok-status") {
      args->okStatus.clear();
      for (char* item = std::strtok(&value[0], ","); item; item = std::strtok(nullptr, ",")) {
        args->okStatus.insert(std::atoi(item));
      }
    } else {
      return false;
    }
  }
  for (; i < argc; ++i) args->program.push_back(argv[i]);
  args->program.push_back(nullptr);
  return !args->name.empty() && args->runs >= 1 && args->warmup >= 0 &&
         args->program.size() > 1;
}

// One run: seconds of wall time and the child's peak memory; false with a
// message on stderr when it could not start or did not end well.
double CpuSeconds(const struct rusage& usage) {
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

bool RunOnce(const Arguments& args, double* seconds, double* cpuSeconds, long* peakKiB) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, args.log.c_str(),
                                   O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  double start = bench::NowSeconds();
  pid_t child = 0;
  int rc = posix_spawnp(&child, args.program[0], &actions, nullptr, args.program.data(),
                        environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    std::fprintf(stderr, "run_timed: cannot start %s: %s\n", args.program[0], std::strerror(rc));
    return false;
  }
  int status = 0;
  struct rusage usage {};
  while (wait4(child, &status, 0, &usage) < 0) {
    if (errno != EINTR) return false;
  }
  *seconds = bench::NowSeconds() - start;
  *cpuSeconds = CpuSeconds(usage);
  *peakKiB = usage.ru_maxrss;
  if (WIFSIGNALED(status)) {
    std::fprintf(stderr, "run_timed: %s killed by signal %d\n", args.program[0],
                 WTERMSIG(status));
    return false;
  }
  if (args.okStatus.count(WEXITSTATUS(status)) == 0) {
    std::fprintf(stderr, "run_timed: %s exited with status %d (output: %s)\n", args.program[0],
                 WEXITSTATUS(status), args.log.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Arguments args;
  if (!ParseArguments(argc, argv, &args)) {
    std::fprintf(stderr,
                 "usage: run_timed --name NAME [--runs N] [--warmup W] [--log FILE]"
                 " [--ok-status 0,1] -- PROGRAM ARGS...\n");
    return 2;
  }
  std::vector<double> times;
  std::vector<double> cpuTimes;
  long peak = 0;
  for (int run = 0; run < args.warmup + args.runs; ++run) {
    double seconds = 0;
    double cpuSeconds = 0;
    long runPeak = 0;
    if (!RunOnce(args, &seconds, &cpuSeconds, &runPeak)) return 1;
    if (run < args.warmup) continue;
    times.push_back(seconds);
    cpuTimes.push_back(cpuSeconds);
    if (runPeak > peak) peak = runPeak;
  }
  double least = times.front();
  for (double t : times) least = t < least ? t : least;
  bench::PrintResult(args.name, {"median_s=" + bench::Fixed(bench::Median(times), 6),
                                 "min_s=" + bench::Fixed(least, 6),
                                 "cpu_s=" + bench::Fixed(bench::Median(cpuTimes), 6),
                                 "peak_kib=" + std::to_string(peak),
                                 "runs=" + std::to_string(args.runs)});
  return 0;
}
