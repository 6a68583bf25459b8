/*
 * Runs tables of cases against the pattern matcher and against plans built in memory from location
 * and type sets. Each plan holds one index, so queries ask for index 0, after AddIndex and
 * IgnorePath have shaped the answers. No folder is created, so is_folder alone tells a plan what
 * an entry is. A failing row is named and the loop goes on.
 */
#include "watch_plan.h"

#include <gtest/gtest.h>

namespace idx {
namespace {

// A run may be empty, so "*" takes an empty name and "*.tmp" takes ".tmp"; a pattern must cover
// the whole name, so "x" refuses "xy".
TEST(WatchPlanTest, PatternsMatchNamesWithoutRegardToCase) {
  struct Case {
    const char* pattern;
    const char* name;
    bool matches;
  } cases[] = {
      {"*.txt", "a.txt", true},  {"*.txt", "A.TXT", true},   {"*.txt", "a.txt.bak", false},
      {"*.*", "README", true},   {"?.md", "a.md", true},     {"?.md", "ab.md", false},
      {"a*b*c", "aXbYbc", true}, {"a*b*c", "aXbYbd", false}, {"*", "", true},
      {"~*", "~x", true},        {"*.tmp", ".tmp", true},    {"x", "xy", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NameMatchesPattern(c.pattern, c.name), c.matches) << c.pattern << " " << c.name;
  }
}

TEST(WatchPlanTest, ChangesTouchAnIndexOnlyWhereItTakesThem) {
  CIDXDEF definition;
  definition.ShortIndexName = "ABCDEFG";
  // The number after the bar says how a location is taken: 1 takes /data with its subfolders, 2
  // excludes /data/skip, and /flat without one is taken alone.
  definition.FileLocationSet = "/data|1;/data/skip|2;/flat";
  // Here 2 leaves out files, so a.bak.txt is refused although *.txt takes it, and 10 leaves out
  // folders only, so the file node_x.txt still touches the index.
  definition.FileTypeSet = "*.txt;*.md;*.bak.txt|2;node_*|10";
  WatchPlan plan;
  plan.AddIndex(definition);
  plan.IgnorePath("/data/index/ABCDEFG");
  struct Case {
    const char* folder;
    const char* name;
    bool is_folder;
    bool touches;
  } cases[] = {
      {"/data", "a.txt", false, true},
      {"/data/deep/er", "b.MD", false, true},
      {"/data", "a.pdf", false, false},       // a type it does not take
      {"/data", "a.bak.txt", false, false},   // a type it leaves out
      {"/data/skip", "a.txt", false, false},  // an excluded location
      {"/data/skip/below", "a.txt", false, false},
      {"/data/index/ABCDEFG", "index.ix", false, false},  // its own folder
      {"/data", "~idxlib-1.tmp", false, false},           // scratch
      {"/data", "new", true, true},                       // a folder brings files
      {"/data", "skip", true, false},
      {"/data-old", "a.txt", false, false},  // whole names only
      {"/flat", "a.txt", false, true},
      {"/flat/sub", "a.txt", false, false},  // taken without subfolders
      {"/flat", "sub", true, false},
      {"/elsewhere", "a.txt", false, false},
      // A folder left out by name, at any depth, and what lies in it.
      {"/data/deep/node_modules", "a.txt", false, false},
      {"/data/node_x/er", "a.txt", false, false},
      {"/data", "node_x", true, false},
      {"/data", "node_x.txt", false, true},  // a file of that name is no folder
  };
  for (const Case& c : cases) {
    EXPECT_EQ(plan.Touches(0, c.folder, c.name, c.is_folder), c.touches)
        << c.folder << " " << c.name;
  }
  EXPECT_TRUE(plan.WantsFolder(0, "/data/deep"));
  EXPECT_FALSE(plan.WantsFolder(0, "/data/skip"));
  EXPECT_FALSE(plan.WantsFolder(0, "/data/deep/node_modules"));
  EXPECT_TRUE(plan.WantsFolder(0, "/data/index"))
      << "only its own folder is left out, not its parent";
}

// Windows paths: drives and shares are roots, '\' separates, and '/' in a
// stored location reads as '\'.
TEST(WatchPlanTest, WindowsPathsTouchAsTheirFoldersDo) {
  CIDXDEF definition;
  definition.ShortIndexName = "ABCDEFG";
  // 0 takes the share without its subfolders, as a missing number does. C:/Data/skip has to read
  // as C:\Data\skip, or the change in C:\Data\skip\below would touch the index.
  definition.FileLocationSet = "C:\\Data\\|1;C:/Data/skip|2;D:\\|1;\\\\server\\share|0";
  definition.FileTypeSet = "*.txt";
  WatchPlan plan('\\');
  plan.AddIndex(definition);
  plan.IgnorePath("D:\\Indexing\\");
  struct Case {
    const char* folder;
    const char* name;
    bool is_folder;
    bool touches;
  } cases[] = {
      {"C:\\Data", "a.txt", false, true},
      {"C:\\Data\\deep\\er", "a.txt", false, true},
      {"C:\\Data\\skip\\below", "a.txt", false, false},
      {"C:\\Data-old", "a.txt", false, false},
      {"C:\\Data", "new", true, true},
      {"C:\\Data", "skip", true, false},
      {"D:\\", "a.txt", false, true},  // a whole drive
      {"D:\\any\\where", "a.txt", false, true},
      {"D:\\Indexing\\ABCDEFG", "a.txt", false, false},
      {"D:\\", "Indexing", true, false},
      {"\\\\server\\share", "a.txt", false, true},
      {"\\\\server\\share\\sub", "a.txt", false, false},
      {"\\\\server\\shared", "a.txt", false, false},
      {"E:\\Data", "a.txt", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(plan.Touches(0, c.folder, c.name, c.is_folder), c.touches)
        << c.folder << " " << c.name;
  }
}

}  // namespace
}  // namespace idx
