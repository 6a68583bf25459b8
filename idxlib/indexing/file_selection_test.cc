// The engine's forms of a definition's file-spec sets: name lists, filter
// expression and location list file.
#include "indexing/file_selection.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "tests/test_support.h"
#include "win32/memory.h"

namespace {

namespace fs = std::filesystem;

// The bytes of a name list through its ending double NUL; "<null>" for none.
std::string ListBytes(const char* list) {
  if (list == nullptr) return "<null>";
  size_t size = 0;
  while (!(list[size] == '\0' && (size == 0 || list[size - 1] == '\0'))) ++size;
  return std::string(list, size + 1);
}

struct FilterCase {
  const char* type_set;
  std::string include;
  std::string exclude;
  const char* expression;
};

TEST(FileSelectionTest, TypeSetGivesNameListsAndExpression) {
  using namespace std::string_literals;
  const FilterCase cases[] = {
      {"*.ini;*.tmp;*.ix|2", "*.ini\0*.tmp\0\0"s, "*.ix\0\0"s,
       "xfilter(name \"*.ini\" name \"*.tmp\" excl \"*.ix\")"},
      {"", "\0"s, "<null>", "xfilter()"},
      {"*.a|2;*.b|2", "\0"s, "*.a\0*.b\0\0"s, "xfilter(excl \"*.a\" excl \"*.b\")"},
      // A blank inside a spec belongs to its name, in the lists as in quotes.
      {"my file.txt", "my file.txt\0\0"s, "<null>", "xfilter(name \"my file.txt\")"},
      {"a b.txt;c d|2", "a b.txt\0\0"s, "c d\0\0"s, "xfilter(name \"a b.txt\" excl \"c d\")"},
      {"a\"b.txt|1", "a\"b.txt\0\0"s, "<null>", "xfilter(name \"a\"b.txt\")"},
  };
  for (const FilterCase& c : cases) {
    idxengine::FileSelectionRecord record;
    std::memset(&record, 0, sizeof(record));
    record.listState = 9;
    ASSERT_EQ(idxlib::BuildFileFilter(&record, nullptr, c.type_set), 1) << c.type_set;
    EXPECT_EQ(ListBytes(record.includeNames), c.include) << c.type_set;
    EXPECT_EQ(ListBytes(record.excludeNames), c.exclude) << c.type_set;
    EXPECT_EQ(record.listState, 0u);
    // The blocks are locked movable memory sized to the text plus 4.
    HGLOBAL block = GlobalHandle(record.includeNames);
    EXPECT_NE(block, nullptr);
    idxlib::FreeFileFilter(&record);
    EXPECT_EQ(record.includeNames, nullptr);
    EXPECT_EQ(record.excludeNames, nullptr);

    char expression[idxlib::kFilterExpressionSize];
    std::memset(&record, 0, sizeof(record));
    ASSERT_EQ(idxlib::BuildFileFilter(&record, expression, c.type_set), 1);
    EXPECT_STREQ(expression, c.expression);
    EXPECT_EQ(record.includeNames, nullptr);
  }
}

// Folder name patterns go into a list of their own for the walk; the name
// lists and a search's filter keep only the patterns of files.
TEST(FileSelectionTest, FolderNamePatternsGetTheirOwnList) {
  using namespace std::string_literals;
  const char* set = "*.c;.git|10;*.o|2;node_*|10";
  idxengine::FileSelectionRecord record;
  std::memset(&record, 0, sizeof(record));
  ASSERT_EQ(idxlib::BuildFileFilter(&record, nullptr, set), 1);
  EXPECT_EQ(ListBytes(record.includeNames), "*.c\0\0"s);
  EXPECT_EQ(ListBytes(record.excludeNames), "*.o\0\0"s);
  EXPECT_EQ(ListBytes(record.excludeFolders), ".git\0node_*\0\0"s);
  idxlib::FreeFileFilter(&record);
  EXPECT_EQ(record.excludeFolders, nullptr);
  ASSERT_EQ(idxlib::BuildFileFilter(&record, nullptr, "*.c"), 1);
  EXPECT_EQ(record.excludeFolders, nullptr);
  idxlib::FreeFileFilter(&record);
  char expression[idxlib::kFilterExpressionSize];
  ASSERT_EQ(idxlib::BuildFileFilter(&record, expression, set), 1);
  EXPECT_STREQ(expression, "xfilter(name \"*.c\" excl \"*.o\")");
  EXPECT_EQ(record.excludeFolders, nullptr);
}

// A cut expression would select other files (all of them, once no entry is
// left whole), so one that does not fit is refused; one of exactly 255
// characters still fits.
TEST(FileSelectionTest, LongExpressionIsRefusedAndMissingInputsFail) {
  std::string set;
  for (int i = 0; i < 40; ++i) set += "*.extension" + std::to_string(i) + ";";
  char expression[idxlib::kFilterExpressionSize];
  std::memset(expression, 'x', sizeof(expression));
  idxengine::FileSelectionRecord record;
  std::memset(&record, 0, sizeof(record));
  EXPECT_EQ(idxlib::BuildFileFilter(&record, expression, set.c_str()), 0);
  EXPECT_STREQ(expression, "");
  // xfilter(name "...") around a spec of 255 - 16 characters: 255 in all.
  std::string longest(255 - 16, 'n');
  ASSERT_EQ(idxlib::BuildFileFilter(&record, expression, longest.c_str()), 1);
  EXPECT_EQ(std::strlen(expression), 255u);
  EXPECT_EQ(expression[254], ')');
  EXPECT_EQ(idxlib::BuildFileFilter(&record, expression, (longest + "n").c_str()), 0);

  EXPECT_EQ(idxlib::BuildFileFilter(&record, nullptr, nullptr), 0);
  EXPECT_EQ(record.includeNames, nullptr);
  EXPECT_EQ(idxlib::BuildFileFilter(nullptr, nullptr, "*.txt"), 0);
  idxlib::FreeFileFilter(nullptr);
}

class LocationListTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(dir_.empty()); }
  std::string Read(const std::string& path) { return idxlib_test::ReadFileBytes(path); }

  idxlib_test::TempFolder temp_;
  const std::string dir_ = temp_.path();
};

TEST_F(LocationListTest, OneLinePerLocationEndedByLfCr) {
  using namespace std::string_literals;
  std::string path = dir_ + "/location.lst";
  // The old content is replaced.
  std::ofstream(path) << "old content that is longer than the new one";
  ASSERT_EQ(idxlib::WriteLocationList(path.c_str(), "/docs|1;/mail;/skip|2;/both|3"), 1);
  EXPECT_EQ(Read(path), "/docs\"+\"\n\r/mail\n\r/skip\n\r/both\"+\"\n\r"s);
}

TEST_F(LocationListTest, FailuresCreateNothing) {
  std::string missing = dir_ + "/no/such/folder/location.lst";
  EXPECT_EQ(idxlib::WriteLocationList(missing.c_str(), "/docs"), 0);
  EXPECT_FALSE(fs::exists(dir_ + "/no"));
  EXPECT_EQ(idxlib::WriteLocationList(nullptr, "/docs"), 0);
  std::string path = dir_ + "/location.lst";
  EXPECT_EQ(idxlib::WriteLocationList(path.c_str(), nullptr), 0);
  // No location: the file is made empty and the job is not to run.
  EXPECT_EQ(idxlib::WriteLocationList(path.c_str(), ""), 0);
  EXPECT_TRUE(fs::exists(path));
  EXPECT_EQ(fs::file_size(path), 0u);
}

}  // namespace
