// The folder search: which names a pattern reports, and what it says of them.
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <fstream>
#include <set>
#include <string>

#include "gtest/gtest.h"
#include "win32/errors.h"
#include "win32/files.h"

namespace {

class FindTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string templ = testing::TempDir() + "find_test.XXXXXX";
    ASSERT_NE(mkdtemp(&templ[0]), nullptr);
    folder_ = templ;
    for (const char* name : {"a.txt", "B.TXT", "abc", "axc.doc", "noext", ".hidden"}) {
      std::ofstream(Path(name)) << "12345";
    }
    ASSERT_EQ(mkdir(Path("sub").c_str(), 0777), 0);
  }
  void TearDown() override {
    nftw(
        folder_.c_str(),
        [](const char* p, const struct stat*, int, struct FTW*) { return remove(p); }, 16,
        FTW_DEPTH | FTW_PHYS);
  }

  std::string Path(const std::string& name) const { return folder_ + "/" + name; }

  // Every name reported for pattern; empty when FindFirstFileA fails.
  std::set<std::string> Names(const std::string& pattern) {
    std::set<std::string> names;
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA(pattern.c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return names;
    do {
      EXPECT_TRUE(names.insert(data.cFileName).second) << "twice: " << data.cFileName;
    } while (FindNextFileA(find, &data));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
    EXPECT_TRUE(FindClose(find));
    return names;
  }

  std::string folder_;
};

TEST_F(FindTest, Patterns) {
  using Names_ = std::set<std::string>;
  const Names_ all = {".", "..", "a.txt", "B.TXT", "abc", "axc.doc", "noext", ".hidden", "sub"};
  struct Case {
    const char* pattern;
    Names_ names;
  };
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
  EXPECT_FALSE(FindNextFileA(reinterpret_cast<HANDLE>(0x4321), &data));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(FindClose(INVALID_HANDLE_VALUE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST_F(FindTest, ANameWithoutFolderSearchesTheCurrentFolder) {
  char old[4096];
  ASSERT_NE(getcwd(old, sizeof(old)), nullptr);
  ASSERT_EQ(chdir(folder_.c_str()), 0);
  std::set<std::string> names = Names("*.txt");
  ASSERT_EQ(chdir(old), 0);
  EXPECT_EQ(names, (std::set<std::string>{"a.txt", "B.TXT"}));
}

TEST_F(FindTest, ReportsAttributesSizesAndTimes) {
  std::ofstream(Path("big.dat")) << std::string(70000, 'x');
  ASSERT_EQ(symlink("sub", Path("to_sub").c_str()), 0);
  ASSERT_EQ(symlink("nowhere", Path("dangling").c_str()), 0);
  struct Case {
    const char* name;
    DWORD attributes;
    DWORD size;
  };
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
      const uint64_t written = (static_cast<uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                               data.ftLastWriteTime.dwLowDateTime;
      EXPECT_LT(written, now + minute);
      EXPECT_GT(written, now - minute);
    }
    EXPECT_FALSE(FindNextFileA(find, &data));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
    FindClose(find);
  }
}

}  // namespace
