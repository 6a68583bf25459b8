// What the end-to-end tests share: a private world for each test (its own
// registry, index base directory and folders, set in the environment that
// `idx` inherits), files written into it, and `idx` run as a separate
// process with its output and exit status captured. The POSIX-only helpers
// (a terminal, another user, a descriptor for stdout) are in
// e2e_support_posix.h.
#ifndef TESTS_E2E_E2E_SUPPORT_H_
#define TESTS_E2E_E2E_SUPPORT_H_

#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "process_request.h"
#include "test_support.h"

namespace e2e {

struct IdxRun {
  int status = -1;  // exit status; 128 + signal when a signal ended it (POSIX)
  std::string out;
  std::string err;
};

// Runs the idx program with `args` and waits for it. With `hang_seconds`
// above 0, a run that lasts longer is killed and its status is kHung.
constexpr int kHung = -2;
IdxRun RunIdx(const std::vector<std::string>& args, int hang_seconds = 0);

// The idx program's path.
std::string IdxProgram();

// Runs the idx program as `request` says (its program filled in here) and
// waits for it; a program that cannot be started fails the test.
idxlib_testing::ProcessResult RunIdxProcess(idxlib_testing::ProcessRequest request);

// Fails the test when idx's output holds a sanitizer report, whatever its
// exit status says (a sanitizer's own exit status could pass for one of
// idx's).
void CheckClean(const IdxRun& run);

// Writes `content` to `path`, creating missing folders.
void WriteFile(const std::string& path, const std::string& content);
// Writes `content` gzip-compressed.
void WriteGzipFile(const std::string& path, const std::string& content);
std::string ReadFile(const std::string& path);

// `text` as idx's JSON writes it inside a string: '\\' and '"' escaped.
std::string Json(const std::string& text);

// The file names (last path component) of a search's result lines
// ("  HITS  PATH"), in output order; other lines are passed over.
std::vector<std::string> FoundNames(const std::string& out);
// The same names as a set.
std::set<std::string> FoundNameSet(const std::string& out);

// The definition in the output of `idx show NAME --json`: the JSON without
// the index's figures (its file count and size on disk), which searches and
// jobs change.
std::string ShownDefinition(const std::string& show_json);

// A test's private world: a temporary folder with the index base directory
// in it, and a registry of the test's own (a store file in that folder on
// POSIX, keys of its own on Windows) that every idx it runs uses, both set
// before the test body runs.
class IdxTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A path inside the test's folder, written with the system's separator
  // ("a/b" is a\b on Windows).
  std::string Path(const std::string& relative) const;
  // Creates an index with `args` after the description and returns its
  // short name (the test fails when the create does).
  std::string CreateIndex(const std::string& description, const std::vector<std::string>& args);

  std::string root_;

 private:
  std::unique_ptr<idxlib_testing::ScopedRegistryRoot> registry_;
};

}  // namespace e2e

#endif  // TESTS_E2E_E2E_SUPPORT_H_
