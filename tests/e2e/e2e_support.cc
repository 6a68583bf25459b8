/*
 * Gives each end-to-end test its own folder and registry, and runs idx in them. IdxTest::SetUp
 * makes the folder, sets the registry and the XDG variables, and only then runs idx for the first
 * time, to set the base directory. RunIdx goes through RunIdxProcess to the shared process runner,
 * turns the result into an IdxRun with plain line ends and has it checked for sanitizer reports.
 * The other functions write input files and pick names and definitions out of idx's output.
 */
#include "e2e_support.h"

#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>

#include "process_runner.h"

namespace e2e {
namespace {

// The error is dropped because a folder still missing afterwards makes the caller's open fail, and
// the caller asserts on that.
void MakeParents(const std::string& path) {
  std::error_code error;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
}

// idx's text with each line ended by '\n' alone, as it writes it on POSIX
// (the Windows C runtime ends lines written as text with "\r\n").
std::string AsLines(const std::string& text) {
  std::string lines;
  for (size_t i = 0; i < text.size(); ++i) {
    // Only a '\r' directly before a '\n' goes: "a\r\nb\r" becomes "a\nb\r".
    if (text[i] != '\r' || i + 1 == text.size() || text[i + 1] != '\n') lines += text[i];
  }
  return lines;
}

}  // namespace

void WriteFile(const std::string& path, const std::string& content) {
  MakeParents(path);
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << content;
  ASSERT_TRUE(file.good()) << path;
}

void WriteGzipFile(const std::string& path, const std::string& content) {
  MakeParents(path);
  gzFile file = gzopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr) << path;
  ASSERT_EQ(gzwrite(file, content.data(), static_cast<unsigned>(content.size())),
            static_cast<int>(content.size()));
  // gzclose writes out what zlib still buffers and the gzip trailer, so a write error may show
  // only here.
  ASSERT_EQ(gzclose(file), Z_OK);
}

// A file that is missing or empty gives an empty string, without failing the test.
std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

void CheckClean(const IdxRun& run) {
  EXPECT_EQ(run.err.find("Sanitizer"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("runtime error"), std::string::npos) << run.err;
}

std::string IdxProgram() {
  // A bare file name is taken from the test program's own folder (where
  // the Windows build puts idx.exe beside it).
  const std::filesystem::path named(IDX_BINARY);
  if (named.has_parent_path()) return named.string();
  return (std::filesystem::path(idxlib_testing::ProgramPath()).parent_path() / named).string();
}

idxlib_testing::ProcessResult RunIdxProcess(idxlib_testing::ProcessRequest request) {
  request.program = IdxProgram();
  idxlib_testing::ProcessResult result = idxlib_testing::RunProcess(request);
  EXPECT_TRUE(result.started) << "cannot run " << request.program << ": " << result.why;
  return result;
}

IdxRun RunIdx(const std::vector<std::string>& args, int hang_seconds) {
  idxlib_testing::ProcessRequest request;
  request.args = args;
  request.time_limit_seconds = hang_seconds;
  idxlib_testing::ProcessResult result = RunIdxProcess(request);
  IdxRun run{result.timed_out ? kHung : result.status, AsLines(result.out), AsLines(result.err)};
  CheckClean(run);
  return run;
}

void IdxTest::SetUp() {
  namespace fs = std::filesystem;
  std::random_device seed;
  // The process id is mixed in so that test programs running at once draw different names even
  // where random_device repeats itself.
  std::mt19937 pick(seed() ^ static_cast<unsigned>(idxlib_testing::ProcessId()));
  for (int attempt = 0; attempt < 100 && root_.empty(); ++attempt) {
    const fs::path candidate = fs::temp_directory_path() / ("idx_e2e_" + std::to_string(pick() % 1000000000u));
    std::error_code error;
    // create_directory gives false without an error when the folder already exists, so a taken
    // name leaves root_ empty and the loop draws again.
    if (fs::create_directory(candidate, error) && !error) root_ = candidate.string();
  }
  ASSERT_FALSE(root_.empty()) << "cannot make a folder below " << fs::temp_directory_path();
  // This has to stand before idx first runs below. As a member it lasts until the fixture is
  // destroyed, which is after TearDown.
  registry_ = std::make_unique<idxlib_testing::ScopedRegistryRoot>(Path("registry.db"));
  idxlib_testing::SetVariable("XDG_DATA_HOME", Path("data").c_str());
  idxlib_testing::SetVariable("XDG_CONFIG_HOME", Path("config").c_str());
  IdxRun run = RunIdx({"basedir", Path("base")});
  ASSERT_EQ(run.status, 0) << run.err;
}

std::string IdxTest::Path(const std::string& relative) const {
  return idxlib_testing::SystemPath(root_ + "/" + relative);
}

void IdxTest::TearDown() {
  // A failed test leaves its folder behind to be looked at.
  if (root_.empty() || HasFailure()) return;
  std::error_code error;
  std::filesystem::remove_all(root_, error);
  if (error) std::fprintf(stderr, "cannot remove %s: %s\n", root_.c_str(), error.message().c_str());
}

std::string IdxTest::CreateIndex(const std::string& description,
                                 const std::vector<std::string>& args) {
  std::vector<std::string> all = {"create", description};
  all.insert(all.end(), args.begin(), args.end());
  IdxRun run = RunIdx(all);
  // EXPECT rather than ASSERT, since gtest's ASSERT macros return without a value and this
  // function must return a string.
  EXPECT_EQ(run.status, 0) << run.err;
  // "created index NAME '...'"
  std::istringstream words(run.out);
  std::string created, index, name;
  words >> created >> index >> name;
  EXPECT_EQ(created, "created") << run.out;
  return name;
}

std::string Json(const std::string& text) {
  std::string escaped;
  for (char c : text) {
    if (c == '\\' || c == '"') escaped += '\\';
    escaped += c;
  }
  return escaped;
}

std::vector<std::string> FoundNames(const std::string& out) {
  std::vector<std::string> names;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    long hits = 0;
    std::string path;
    // "  2  /tmp/t/notes.txt" parses as a count and an absolute path. A summary such as "5 files
    // found, 6 hits" also starts with a number, but "files" is not absolute, so the line is
    // skipped. Reading stops at a blank, so paths must hold none.
    if (!(fields >> hits >> path) || !std::filesystem::path(path).is_absolute()) continue;
    names.push_back(path.substr(path.find_last_of("/\\") + 1));
  }
  return names;
}

// The set hides a file listed twice; a test that must notice this needs FoundNames.
std::set<std::string> FoundNameSet(const std::string& out) {
  const std::vector<std::string> names = FoundNames(out);
  return std::set<std::string>(names.begin(), names.end());
}

std::string ShownDefinition(const std::string& show_json) {
  // Matches text such as ,"files":12,"size_bytes":4096 with its leading comma, so the JSON around
  // it still joins up. The two figures must stand side by side in this order.
  static const std::regex figures(",\"files\":(null|[0-9]+),\"size_bytes\":[0-9]+");
  return std::regex_replace(show_json, figures, "");
}

}  // namespace e2e
