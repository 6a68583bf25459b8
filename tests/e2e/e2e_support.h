// What the end-to-end tests share: a private world for each test (its own
// registry store, index base directory and folders, set in the environment
// that `idx` inherits), files written into it, and `idx` run as a separate
// process with its output and exit status captured.
#ifndef TESTS_E2E_E2E_SUPPORT_H_
#define TESTS_E2E_E2E_SUPPORT_H_

#include <sys/types.h>

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace e2e {

struct IdxRun {
  int status = -1;  // exit status; 128 + signal when a signal ended it
  std::string out;
  std::string err;
};

// Runs the idx program with `args` and waits for it. With `stdout_fd` 0 or
// more, idx writes its stdout to that descriptor and run.out stays empty.
// With `hang_seconds` above 0, a run that lasts longer is killed and its
// status is kHung.
constexpr int kHung = -2;
IdxRun RunIdx(const std::vector<std::string>& args, int stdout_fd = -1, int hang_seconds = 0);

// The user that RunIdxUnprivileged runs idx as: the caller itself, or an
// ordinary user (nobody's id) when the caller is the superuser, whom file
// modes do not bind.
uid_t UnprivilegedUser();
// Runs idx as UnprivilegedUser(), so that file modes bind it; the files it
// needs must be that user's (see MakeOwnedByUnprivilegedUser).
IdxRun RunIdxUnprivileged(const std::vector<std::string>& args);
// Gives `path` and everything below it to UnprivilegedUser().
void MakeOwnedByUnprivilegedUser(const std::string& path);

// idx started with stderr on a pseudo-terminal (so it draws its progress
// bar) and stdout captured to a file.
class TerminalIdx {
 public:
  explicit TerminalIdx(const std::vector<std::string>& args);
  ~TerminalIdx();
  // Reads the terminal until its output holds `text` or the process ends;
  // true when seen within `seconds`.
  bool WaitFor(const std::string& text, int seconds);
  void Signal(int number);
  // Waits for the end, draining the terminal meanwhile.
  IdxRun Finish();

 private:
  void Drain(int timeout_ms);

  pid_t pid_ = -1;
  int master_ = -1;
  std::string out_path_;
  std::string terminal_;
};

// Writes `content` to `path`, creating missing folders.
void WriteFile(const std::string& path, const std::string& content);
// Writes `content` gzip-compressed.
void WriteGzipFile(const std::string& path, const std::string& content);
std::string ReadFile(const std::string& path);

// The file names (last path component) of a search's result lines
// ("  HITS  PATH"), in output order; other lines are passed over.
std::vector<std::string> FoundNames(const std::string& out);
// The same names as a set.
std::set<std::string> FoundNameSet(const std::string& out);

// The definition in the output of `idx show NAME --json`: the JSON without
// the index's figures (its file count and size on disk), which searches and
// jobs change.
std::string ShownDefinition(const std::string& show_json);

// A test's private world: a temporary folder with the registry store and
// the index base directory in it, both set before the test body runs.
class IdxTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A path inside the test's folder.
  std::string Path(const std::string& relative) const { return root_ + "/" + relative; }
  // Creates an index with `args` after the description and returns its
  // short name (the test fails when the create does).
  std::string CreateIndex(const std::string& description, const std::vector<std::string>& args);

  std::string root_;
};

}  // namespace e2e

#endif  // TESTS_E2E_E2E_SUPPORT_H_
