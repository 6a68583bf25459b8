// The folder search: which names a pattern reports, and what it says of them.
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <ctime>
#include <fstream>
#include <set>
#include <string>

#include "gtest/gtest.h"
#include "test_support.h"
#include "win32/errors.h"
#include "win32/files.h"

namespace {

// Runs folder searches against real files and checks the names, attributes, sizes, times and error
// codes that come back. SetUp fills a temporary folder before every FindTest body, and Path turns
// a name or a pattern into one inside that folder. Names drives a whole search from first match to
// close and returns what was reported, so tests of matching only compare sets. The remaining tests
// call the search functions directly, because they look at the filled structure or at the last
// error. The time test stands apart from the fixture and makes its own folder on a memory file
// system.
class FindTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(folder_.path().empty());
    for (const char* name : {"a.txt", "B.TXT", "abc", "axc.doc", "noext", ".hidden"}) {
      // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
      // file before any search looks at it.
      std::ofstream(Path(name)) << "12345";
    }
    // mkdir fails when the name exists, so the fixture depends on starting in an empty folder.
    ASSERT_EQ(mkdir(Path("sub").c_str(), 0777), 0);
  }

  std::string Path(const std::string& name) const { return folder_.Path(name); }

  // Every name reported for pattern; empty when FindFirstFileA fails.
  std::set<std::string> Names(const std::string& pattern) {
    std::set<std::string> names;
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA(pattern.c_str(), &data);
    // A failed search and a search without matches look alike here; NoMatchAndMissingFolder tells
    // them apart by error code.
    if (find == INVALID_HANDLE_VALUE) return names;
    // FindFirstFileA has already filled data with the first match, so the body runs before the
    // first FindNextFileA.
    do {
      // A set would silently swallow a name reported twice; the result of insert exposes it.
      EXPECT_TRUE(names.insert(data.cFileName).second) << "twice: " << data.cFileName;
    } while (FindNextFileA(find, &data));
    // Read before FindClose, which may set the last error itself.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
    EXPECT_TRUE(FindClose(find));
    return names;
  }

  idxlib_testing::TempFolder folder_{"find_test"};
};

TEST_F(FindTest, Patterns) {
  using Names_ = std::set<std::string>;
  const Names_ all = {".", "..", "a.txt", "B.TXT", "abc", "axc.doc", "noext", ".hidden", "sub"};
  struct Case {
    const char* pattern;
    Names_ names;
  };
  // "a?c" leaves out axc.doc because the pattern must cover the whole name, and "?" finds only "."
  // because the other names have at least two characters.
  const Case cases[] = {
      {"*", all},
      {"*.*", all},
      {"*.txt", {"a.txt", "B.TXT"}},
      {"a?c", {"abc"}},
      {"a?c*", {"abc", "axc.doc"}},
      {"noext.*", {"noext"}},
      {"ABC", {"abc"}},
      {"?", {"."}},
      {"zzz*", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Names(Path(c.pattern)), c.names) << c.pattern;
  }
}

TEST_F(FindTest, NoMatchAndMissingFolder) {
  WIN32_FIND_DATAA data;
  // Next runs to the end of the folder and sets ERROR_NO_MORE_FILES, which FindFirstFileA turns
  // into ERROR_FILE_NOT_FOUND.
  EXPECT_EQ(FindFirstFileA(Path("zzz*").c_str(), &data), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(FindFirstFileA(Path("missing/*").c_str(), &data), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  EXPECT_EQ(FindFirstFileA(Path("").c_str(), &data), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(FindFirstFileA(nullptr, &data), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(FindFirstFileA(Path("*").c_str(), nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // Handle values start at 0x1000 and step by 4, so 0x4321, which is not a multiple of 4, can
  // never be live.
  EXPECT_FALSE(FindNextFileA(reinterpret_cast<HANDLE>(0x4321), &data));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(FindClose(INVALID_HANDLE_VALUE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST_F(FindTest, ANameWithoutFolderSearchesTheCurrentFolder) {
  char old[4096];
  ASSERT_NE(getcwd(old, sizeof(old)), nullptr);
  ASSERT_EQ(chdir(folder_.path().c_str()), 0);
  std::set<std::string> names = Names("*.txt");
  // The current folder belongs to the whole process, so it is restored before the result is
  // compared.
  ASSERT_EQ(chdir(old), 0);
  EXPECT_EQ(names, (std::set<std::string>{"a.txt", "B.TXT"}));
}

TEST_F(FindTest, ReportsAttributesSizesAndTimes) {
  // 70000 is above 65535, so a size cut to 16 bits would show.
  std::ofstream(Path("big.dat")) << std::string(70000, 'x');
  // A relative link target is resolved from the link's own folder, so "sub" works whatever the
  // current folder is.
  ASSERT_EQ(symlink("sub", Path("to_sub").c_str()), 0);
  ASSERT_EQ(symlink("nowhere", Path("dangling").c_str()), 0);
  struct Case {
    const char* name;
    DWORD attributes;
    DWORD size;
  };
  // Links are followed, so to_sub reads as a folder. The dangling link reports 0, not the 7 bytes
  // of its target text.
  const Case cases[] = {
      {"big.dat", FILE_ATTRIBUTE_NORMAL, 70000},
      {"sub", FILE_ATTRIBUTE_DIRECTORY, 0},
      {"to_sub", FILE_ATTRIBUTE_DIRECTORY, 0},
      {"dangling", FILE_ATTRIBUTE_NORMAL, 0},
  };
  // 100 ns ticks since 1601 of now, give or take a minute.
  const uint64_t now = (static_cast<uint64_t>(time(nullptr)) + 11644473600ULL) * 10000000ULL;
  const uint64_t minute = 60ULL * 10000000ULL;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA(Path(c.name).c_str(), &data);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    EXPECT_STREQ(data.cFileName, c.name);
    EXPECT_EQ(data.dwFileAttributes, c.attributes);
    EXPECT_EQ(data.nFileSizeHigh, 0u);
    EXPECT_EQ(data.nFileSizeLow, c.size);
    if (std::string(c.name) != "dangling") {
      // The high half is widened first, since shifting a 32-bit value by 32 is undefined.
      const uint64_t written = (static_cast<uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                               data.ftLastWriteTime.dwLowDateTime;
      EXPECT_LT(written, now + minute);
      EXPECT_GT(written, now - minute);
    }
    // A name without wildcards matches one entry, so the second step must reach the end.
    EXPECT_FALSE(FindNextFileA(find, &data));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
    FindClose(find);
  }
}

// File systems that keep times beyond what a FILETIME can tell (tmpfs keeps
// any 64-bit second) give the first or the last FILETIME, not garbage.
TEST(FindTimes, TimesOutsideTheFileTimeRangeAreClamped) {
  if (access("/dev/shm", W_OK) != 0) GTEST_SKIP() << "no memory file system here";
  idxlib_testing::TempFolder folder("find_test", "/dev/shm/");
  ASSERT_FALSE(folder.path().empty());
  const std::string path = folder.Path("far.dat");
  std::ofstream(path) << "x";
  struct Case {
    time_t seconds;
    uint64_t ticks;
  };
  // The last second converted normally is 910692730084, so 910692730085 already gives the maximum.
  // Second 0 gives 11644473600 * 10000000 ticks.
  const Case cases[] = {
      {static_cast<time_t>(100000000000000000LL), 0x7FFFFFFFFFFFFFFFULL},
      {static_cast<time_t>(910692730085LL), 0x7FFFFFFFFFFFFFFFULL},  // its fraction may not fit
      {static_cast<time_t>(-100000000000000000LL), 0},
      {static_cast<time_t>(-11644473601LL), 0},  // the last second before 1601
      {static_cast<time_t>(-11644473600LL), 0},  // 1601 itself
      {static_cast<time_t>(0), 116444736000000000ULL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<long long>(c.seconds));
    // Access time comes first, then modification time; zero nanoseconds keep the expected ticks
    // exact.
    const struct timespec times[2] = {{c.seconds, 0}, {c.seconds, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // The stored time is read back because a file system may alter it. Skipping leaves the whole
    // test, including the cases not yet run.
    if (st.st_mtim.tv_sec != c.seconds) GTEST_SKIP() << "the file system does not keep this time";
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA(path.c_str(), &data);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    const uint64_t written = (static_cast<uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                             data.ftLastWriteTime.dwLowDateTime;
    EXPECT_EQ(written, c.ticks);
    FindClose(find);
  }
}

}  // namespace
