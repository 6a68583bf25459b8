// Which definitions cover given names and folders: outright and partial
// matches of types and locations, exclusions, and the answer text.
#include <cstdio>
#include <string>

#include "baseutil/cfilestr.h"
#include "baseutil/util.h"
#include "core/test_engine_fixture.h"
#include "idxlib/cindex.h"
#include "idxlib/idxlib_c.h"

namespace idxlib_test {
namespace {

class LookupTest : public EngineTest {
 protected:
  CINDEXERR Find(const std::string& names, const std::string& folders, std::string* answer) {
    char out[256] = "untouched";
    CINDEX index;
    CINDEXERR result = index.FindIndexByFileInfo(names.c_str(), folders.c_str(), out, sizeof(out));
    *answer = out;
    return result;
  }
};

TEST_F(LookupTest, TypesAndLocationsDecideTheDegree) {
  Register("DOCS", "*.*", "/data/docs|1");
  Register("FLAT", "*.txt", "/data/flat");
  Register("PART", "report*.txt", "/data/part|1");
  struct Case {
    const char* names;
    const char* folders;
    CINDEXERR result;
    const char* answer;
  };
  // Names keep their case on POSIX, so another case is another folder
  // there; where the file system folds case it is the same folder.
  const bool folds = idxlib_testing::kNamesFoldCase;
  const Case cases[] = {
      // A type spec "*.*" and a folder below a location with subfolders.
      {"REPORT.TXT", "/data/docs/2024", CINDEXERR_OK, "DOCS|4"},
      // Without subfolders only the folder itself.
      {"a.txt", "/data/flat/2024", CINDEXERR_NO_INDEX, ""},
      {"a.txt", "/data/flat/", CINDEXERR_OK, "FLAT|4"},
      {"a.txt", "/data//flat//", CINDEXERR_OK, "FLAT|4"},
      // Only the reverse match: the definition's spec fits the given pattern.
      {"*.txt", "/data/part", CINDEXERR_PARTIAL_MATCH, "PART|4"},
      // A given folder with subfolders inside which a location lies.
      {"a.txt", "/data/flat|1", CINDEXERR_OK, "FLAT|4"},
      {"a.txt", "/data|1", CINDEXERR_PARTIAL_MATCH, "DOCS|4;FLAT|4"},
      // Outright and partial ones: all named, one outright decides.
      {"report1.txt", "/data/part;/data|1", CINDEXERR_OK, "DOCS|4;FLAT|4;PART|4"},
      // Only the first folder that matches counts: here a partial one.
      {"report1.txt", "/data|1;/data/part", CINDEXERR_PARTIAL_MATCH, "DOCS|4;FLAT|4;PART|4"},
      // Whole path components: a sibling sharing a prefix, a folder whose
      // path holds the location's text elsewhere, and (names keep their
      // case on POSIX) another case are other folders.
      {"x.doc", "/data/docsextra", CINDEXERR_NO_INDEX, ""},
      {"x.doc", "/data/doc", CINDEXERR_NO_INDEX, ""},
      {"x.doc", "/backup/data/docs", CINDEXERR_NO_INDEX, ""},
      {"x.doc", "data/docs", CINDEXERR_NO_INDEX, ""},
      {"x.doc", "/data/DOCS", folds ? CINDEXERR_OK : CINDEXERR_NO_INDEX, folds ? "DOCS|4" : ""},
      {"a.txt", "/DATA/FLAT", folds ? CINDEXERR_OK : CINDEXERR_NO_INDEX, folds ? "FLAT|4" : ""},
      // In part, likewise: only a given folder above a location.
      {"a.txt", "/data/fl|1", CINDEXERR_NO_INDEX, ""},
      {"a.txt", "/Data|1", folds ? CINDEXERR_PARTIAL_MATCH : CINDEXERR_NO_INDEX,
       folds ? "DOCS|4;FLAT|4" : ""},
      {"a.txt", "/|1", CINDEXERR_PARTIAL_MATCH, "DOCS|4;FLAT|4"},
      // Exclusions on the host's side never match.
      {"a.txt|2", "/data/docs", CINDEXERR_NO_INDEX, ""},
      {"a.txt", "/data/docs|2", CINDEXERR_NO_INDEX, ""},
      {"a.bin", "/elsewhere", CINDEXERR_NO_INDEX, ""},
  };
  for (const Case& c : cases) {
    std::string answer;
    EXPECT_EQ(Find(c.names, c.folders, &answer), c.result) << c.names << " in " << c.folders;
    EXPECT_EQ(answer, c.answer) << c.names << " in " << c.folders;
  }
}

TEST_F(LookupTest, LocationsCoverWholeFoldersOnly) {
  Register("MANY", "*.*", "/data/many|1");
  Register("ROOT", "*.txt", "/|1");
  struct Case {
    const char* folders;
    const char* answer;
  };
  const Case cases[] = {
      {"/data/many", "MANY|4;ROOT|4"},
      {"/data/many/2024/q1", "MANY|4;ROOT|4"},
      {"/data/many-old", "ROOT|4"},
      {"/data/MANY", idxlib_testing::kNamesFoldCase ? "MANY|4;ROOT|4" : "ROOT|4"},
      {"/data/man", "ROOT|4"},
      {"relative/many", ""},
  };
  for (const Case& c : cases) {
    std::string answer;
    Find("a.txt", c.folders, &answer);
    EXPECT_EQ(answer, c.answer) << c.folders;
  }
}

// Entries that cannot be read come first in registry order here; the
// definitions after them still answer.
TEST_F(LookupTest, EntriesThatCannotBeReadAreSkipped) {
  Register("DOCS", "*.*", "/data/docs|1");
  // A key without the path of its definition file, as a crash between two
  // registry writes could have left it.
  HKEY bare = Reg_OpenBaseMachineKey("Indexing\\Index Definitions\\AAA");
  ASSERT_NE(bare, nullptr);
  Reg_CloseKey(bare);
  // A key whose definition file is gone, and one whose file was cut short.
  Register("AAB", "*.*", "/data/docs|1");
  Register("AAC", "*.*", "/data/docs|1");
  std::remove((base_ + "/AAB/AAB.ini").c_str());
  const std::string cut = base_ + "/AAC/AAC.ini";
  WriteFileBytes(cut, ReadFileBytes(cut).substr(0, 40));
  std::string answer;
  EXPECT_EQ(Find("a.txt", "/data/docs", &answer), CINDEXERR_OK);
  EXPECT_EQ(answer, "DOCS|4");
}

TEST_F(LookupTest, ExclusionsOfTheDefinitionNeverMatch) {
  Register("SKIP", "*.*|2;*.tmp", "/data/docs|3;/data/mail");
  std::string answer;
  EXPECT_EQ(Find("a.txt", "/data/docs", &answer), CINDEXERR_NO_INDEX);
  EXPECT_EQ(Find("a.tmp", "/data/docs", &answer), CINDEXERR_NO_INDEX);
  EXPECT_EQ(Find("a.tmp", "/data/mail", &answer), CINDEXERR_OK);
  EXPECT_EQ(answer, "SKIP|4");
}

TEST_F(LookupTest, FoldersLeftOutByNameAreNotCovered) {
  Register("CODE", "*.*;.git|10;build|10", "/src|1");
  struct Case {
    const char* names;
    const char* folders;
    CINDEXERR result;
  };
  const Case cases[] = {
      {"main.c", "/src/lib", CINDEXERR_OK},
      {"config", "/src/.git", CINDEXERR_NO_INDEX},
      {"out.o", "/src/lib/build/x", CINDEXERR_NO_INDEX},
      {"*", "/src/.git|1", CINDEXERR_NO_INDEX},
      // A folder asked for whole may hold folders left out.
      {"*", "/src/lib|1", CINDEXERR_PARTIAL_MATCH},
      {"build", "/src", CINDEXERR_OK},  // a file of that name is taken
  };
  for (const Case& c : cases) {
    std::string answer;
    EXPECT_EQ(Find(c.names, c.folders, &answer), c.result) << c.names << " in " << c.folders;
  }
}

TEST_F(LookupTest, AnswerIsCutToItsBufferAndInputsAreRequired) {
  Register("ALPHA", "*.*", "/data|1");
  Register("BETA", "*.*", "/data|1");
  CINDEX index;
  char out[8];
  EXPECT_EQ(index.FindIndexByFileInfo("a", "/data", out, sizeof(out)), CINDEXERR_OK);
  EXPECT_STREQ(out, "ALPHA|4");
  EXPECT_EQ(index.FindIndexByFileInfo("a", "/data", nullptr, 0), CINDEXERR_OK);
  char kept[4] = "abc";
  EXPECT_EQ(index.FindIndexByFileInfo("a", "/data", kept, 0), CINDEXERR_OK);
  EXPECT_STREQ(kept, "abc");
  // A buffer that cannot be written for its size is left alone.
  static const char kReadOnly[8] = "const";
  EXPECT_EQ(index.FindIndexByFileInfo("a", "/data", const_cast<char*>(kReadOnly), 8),
            CINDEXERR_OK);
  EXPECT_STREQ(kReadOnly, "const");
  EXPECT_EQ(index.FindIndexByFileInfo(nullptr, "/data", out, sizeof(out)), CINDEXERR_FAILED);
  EXPECT_EQ(index.FindIndexByFileInfo("a", nullptr, out, sizeof(out)), CINDEXERR_FAILED);
  EXPECT_EQ(INDEX_FindIndexByFileInfo(&index, "a", "/other", out, sizeof(out)),
            CINDEXERR_NO_INDEX);
  EXPECT_STREQ(out, "");
}

class LookupWithoutEngineStartTest : public LookupTest {
 protected:
  const char* Variant() const override { return "version3"; }
};

TEST_F(LookupWithoutEngineStartTest, AnswersWithoutARunningEngine) {
  Register("ALPHA", "*.*", "/data|1");
  std::string answer;
  EXPECT_EQ(Find("a", "/data/x", &answer), CINDEXERR_OK);
  EXPECT_EQ(answer, "ALPHA|4");
}

}  // namespace
}  // namespace idxlib_test
