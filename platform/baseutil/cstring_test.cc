// CSTRING: positions, path pieces, search and edits, and the readers of
// system texts (module names, resource strings, registry values, paths).
#include "baseutil/cstring.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "test_support.h"
#include "win32/errors.h"
#include "win32/registry.h"
#include "win32/resources.h"

namespace {

// Checks CSTRING from outside, comparing its text through std::string after each operation. Tables
// of cases cover positions, path joining and cutting, search and edits, with extra checks where
// the argument points into the string being changed. Tests that need the file system or the
// registry run in a fixture with a store of its own. Strings often start as "old", so that a
// reader which fails without clearing them is noticed.
std::string Text(const CSTRING& s) { return static_cast<const char*>(s); }

TEST(CstringTest, GetRefPositions) {
  CSTRING s("abc");
  EXPECT_EQ(s.GetRef(0), 'a');
  EXPECT_EQ(s.GetRef(kLastPosition), 'c');
  // The reference leads into the text itself, so this write changes "abc" to "abz".
  s.GetRef(kLastPosition) = 'z';
  EXPECT_EQ(Text(s), "abz");

  // Outside the text: a spare byte that reads '\0' every time and that
  // writes cannot turn into text.
  for (unsigned int position : {3u, 4u, 1000u, 0xFFFFFFFEu}) {
    char& spare = s.GetRef(position);
    EXPECT_EQ(spare, '\0') << position;
    // Written on purpose: the next call must clear the byte again before handing it out.
    spare = 'x';
  }
  EXPECT_EQ(s.GetRef(99), '\0');
  EXPECT_EQ(Text(s), "abz");
  EXPECT_EQ(s.GetStrLen(), 3u);

  CSTRING empty;
  EXPECT_EQ(empty.GetRef(0), '\0');
  // With no last character, kLastPosition also falls to the spare byte.
  EXPECT_EQ(empty.GetRef(kLastPosition), '\0');
  EXPECT_STREQ(static_cast<const char*>(empty), "");
}

TEST(CstringTest, AppendSubdirPutsExactlyOneSeparatorBetween) {
  using idxlib_testing::JoinPath;
  struct Case {
    const char* base;
    const char* component;
    std::string joined;
  };
  // A separator that either side brings is kept; where there is none, the
  // system's own goes between.
  const Case cases[] = {
      {"", "c.txt", "c.txt"},
      {"", "/abs", "/abs"},
      {"/a", "b", JoinPath("/a", "b")},
      {"/a/", "b", "/a/b"},
      {"/a", "/b", JoinPath("/a", "b")},
      {"/a/", "/b", "/a/b"},
      {"/", "etc", "/etc"},
      {"/a", "", "/a"},
      {"/a", "b/c", JoinPath("/a", "b/c")},
      {"dir", "x\\y", JoinPath("dir", "x\\y")},
      {"C:\\IDX", "NEW", JoinPath("C:\\IDX", "NEW")},
  };
  for (const Case& c : cases) {
    CSTRING s(c.base);
    EXPECT_NE(s.AppendSubdir(c.component), 0) << c.base << " + " << c.component;
    EXPECT_EQ(Text(s), c.joined) << c.base << " + " << c.component;
  }
  CSTRING s("/a");
  EXPECT_EQ(s.AppendSubdir(nullptr), 0);
  EXPECT_EQ(Text(s), "/a");
}

TEST(CstringTest, AppendSubdirOfItsOwnText) {
  CSTRING s("/a/b");
  // The argument is the final "b" inside the string's own buffer, which may move while the text
  // grows.
  EXPECT_NE(s.AppendSubdir(static_cast<const char*>(s) + 3), 0);
  EXPECT_EQ(Text(s), idxlib_testing::JoinPath("/a/b", "b"));
}

TEST(CstringTest, GetFilePath) {
  struct Case {
    const char* path;
    const char* folder;
    int result;
  };
  const Case cases[] = {
      {"/a/b/c.txt", "/a/b", 1}, {"/c", "/", 1},  {"c.txt", "", 0},
      {"/a/b/", "/a/b", 1},      {"a/b", "a", 1}, {"", "", 0},
  };
  for (const Case& c : cases) {
    // Each path is tried as an argument, over text that must vanish, and then as the string's own
    // content. Both ways must agree.
    CSTRING from_argument("old text");
    EXPECT_EQ(from_argument.GetFilePath(c.path), c.result) << c.path;
    EXPECT_EQ(Text(from_argument), c.folder) << c.path;
    CSTRING from_itself(c.path);
    EXPECT_EQ(from_itself.GetFilePath(), c.result) << c.path;
    EXPECT_EQ(Text(from_itself), c.folder) << c.path;
  }
}

TEST(CstringTest, FindAndFindNoCase) {
  const CSTRING s("abcABCabc");
  EXPECT_EQ(s.Find('c'), 2u);
  EXPECT_EQ(s.Find('c', 3), 8u);
  // The last position is 8 and holds a 'c', so the search starts right on the hit.
  EXPECT_EQ(s.Find('c', kLastPosition), 8u);
  // The text has 9 characters, so a start of 9 lies just past the end.
  EXPECT_EQ(s.Find('C', 9), kNotFound);
  EXPECT_EQ(s.Find('\0'), kNotFound);
  // The hit at 1 lies before the start and the one at 4 is in capitals, which leaves 7.
  EXPECT_EQ(s.Find("bc", 2), 7u);
  EXPECT_EQ(s.Find("BCa"), 4u);
  EXPECT_EQ(s.Find("xyz"), kNotFound);
  EXPECT_EQ(s.Find(""), kNotFound);
  EXPECT_EQ(s.Find(static_cast<const char*>(nullptr)), kNotFound);

  EXPECT_EQ(s.FindNoCase('C', 3), 5u);
  // Matches "cAB" across the border between the first two groups.
  EXPECT_EQ(s.FindNoCase("CAB"), 2u);
  EXPECT_EQ(s.FindNoCase("abc", 1), 3u);
  EXPECT_EQ(s.FindNoCase("ABCD"), kNotFound);
  // Twelve characters cannot fit in nine, so no comparison may run past the end.
  EXPECT_EQ(s.FindNoCase("abcabcabcabc"), kNotFound);
  // Only ASCII letters fold; other bytes match themselves.
  const CSTRING bytes("/Home/\xC4rger");
  EXPECT_EQ(bytes.FindNoCase("/HOME/\xC4R"), 0u);
  // 0xC4 and 0xE4 are the two cases of one letter in Latin-1, yet they must not match here.
  EXPECT_EQ(bytes.FindNoCase("\xE4"), kNotFound);
}

TEST(CstringTest, CompareGivesTheSignOfTheOrder) {
  const CSTRING s("Abc");
  EXPECT_EQ(s.Compare("Abc"), 0);
  EXPECT_EQ(s.Compare("abc"), -1);
  EXPECT_EQ(s.Compare("Ab"), 1);
  // Null is compared as an empty text.
  EXPECT_EQ(s.Compare(nullptr), 1);
  EXPECT_EQ(CSTRING().Compare(nullptr), 0);
  EXPECT_EQ(s.CompareNoCase("aBC"), 0);
  EXPECT_EQ(s.CompareNoCase("abd"), -1);
  EXPECT_EQ(s.CompareNoCase("ab"), 1);
  // Bytes above 127 order after ASCII, as unsigned values.
  EXPECT_EQ(CSTRING("\xE9").Compare("z"), 1);
}

TEST(CstringTest, InsertAndDelete) {
  struct InsertCase {
    const char* text;
    unsigned int position;
    unsigned int count;
    const char* result;
  };
  const InsertCase inserts[] = {
      {"XY", 0, kToEnd, "XYabc"},
      {"XY", 1, kToEnd, "aXYbc"},
      {"XY", 3, kToEnd, "abcXY"},
      {"XY", 50, kToEnd, "abcXY"},
      {"XY", kLastPosition, kToEnd, "abXYc"},
      {"XYZ", 1, 2, "aXYbc"},
      {"XY", 1, 0, "abc"},
      {"XY", 1, 99, "aXYbc"},
  };
  for (const InsertCase& c : inserts) {
    CSTRING s("abc");
    EXPECT_NE(s.Insert(c.text, c.position, c.count), 0);
    EXPECT_EQ(Text(s), c.result) << c.position << "/" << c.count;
  }
  CSTRING own("abc");
  // Inserts "abc" after its own first character: "a", "abc" and "bc" make "aabcbc".
  EXPECT_NE(own.Insert(own, 1, kToEnd), 0);
  EXPECT_EQ(Text(own), "aabcbc");
  // Null is an error here, unlike a count of 0, which succeeds and adds nothing.
  EXPECT_EQ(own.Insert(nullptr, 0, kToEnd), 0);

  struct DeleteCase {
    unsigned int position;
    unsigned int count;
    const char* result;
  };
  const DeleteCase deletes[] = {
      {0, 1, "bcdef"},
      {2, kToEnd, "ab"},
      {2, 99, "ab"},
      {6, 1, "abcdef"},
      {99, kToEnd, "abcdef"},
      {kLastPosition, 1, "abcde"},
      {kLastPosition, kToEnd, "abcde"},
      {1, 0, "abcdef"},
  };
  // Deletes that reach past the end, or start there, still succeed; only the characters that exist
  // are removed.
  for (const DeleteCase& c : deletes) {
    CSTRING s("abcdef");
    EXPECT_NE(s.Delete(c.position, c.count), 0);
    EXPECT_EQ(Text(s), c.result) << c.position << "/" << c.count;
  }
}

TEST(CstringTest, Replace) {
  CSTRING s("a-b-c");
  EXPECT_EQ(s.Replace('-', '/', 1), 2u);
  EXPECT_EQ(Text(s), "a/b/c");
  // With all set to 0, only the first '/' changes.
  EXPECT_EQ(s.Replace('/', '+', 0), 1u);
  EXPECT_EQ(Text(s), "a+b/c");
  // A '\0' as replacement would end the text early, so nothing is replaced.
  EXPECT_EQ(s.Replace('/', '\0', 1), 0u);
  EXPECT_EQ(Text(s), "a+b/c");

  struct Case {
    const char* text;
    const char* from;
    const char* to;
    int all;
    unsigned int count;
    const char* result;
  };
  const Case cases[] = {
      {"aaa", "a", "aa", 1, 3, "aaaaaa"},  // replaced text is not searched again
      {"aaaa", "aa", "b", 1, 2, "bb"},
      {"x\"y\"z", "\"", "", 1, 2, "xyz"},
      {"one two one", "one", "1", 0, 1, "1 two one"},
      {"abc", "", "x", 1, 0, "abc"},
      {"abc", "d", "x", 1, 0, "abc"},
      {"abc", "b", "BBBBBBBBBBBBBBBBBBBBBBBBBBBBBB", 1, 1, "aBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBc"},
  };
  for (const Case& c : cases) {
    CSTRING t(c.text);
    EXPECT_EQ(t.Replace(c.from, c.to, c.all), c.count) << c.text << " " << c.from;
    EXPECT_EQ(Text(t), c.result) << c.text << " " << c.from;
  }
  CSTRING own("ab");
  // The replacement is the string itself: "b" becomes "ab", and "a" followed by "ab" gives "aab".
  EXPECT_EQ(own.Replace("b", static_cast<const char*>(own), 1), 1u);
  EXPECT_EQ(Text(own), "aab");
}

TEST(CstringTest, AssignmentAndAppendOfOwnText) {
  CSTRING s("/home/me");
  s = static_cast<const char*>(s) + 1;
  EXPECT_EQ(Text(s), "home/me");
  s = s;  // self-assignment keeps the text
  EXPECT_EQ(Text(s), "home/me");
  // The source is the string's own buffer, and the length doubles from 7 to 14.
  EXPECT_NE(s.Append(s), 0);
  EXPECT_EQ(Text(s), "home/mehome/me");
  EXPECT_EQ(s.Append('\0'), 0);
  EXPECT_EQ(s.Append(static_cast<const char*>(nullptr)), 0);
  // The cast picks the text overload; null then clears the string.
  s = static_cast<const char*>(nullptr);
  EXPECT_EQ(Text(s), "");
}

TEST(CstringTest, GetBufLenGivesRoomThatTheCallerFills) {
  CSTRING s("keep");
  // Room for 300 characters is made without losing the present text.
  EXPECT_EQ(s.GetBufLen(300), 300u);
  EXPECT_EQ(Text(s), "keep");
  char* room = s;
  memset(room, 'q', 300);  // all the room, no terminator written
  // The length is right only because GetBufLen zeroed the bytes past the old text, so a terminator
  // already stands at index 300.
  EXPECT_EQ(s.GetStrLen(), 300u);
  // The length follows a terminator written by the caller, as it is counted afresh.
  room[5] = '\0';
  EXPECT_EQ(Text(s), "qqqqq");
  EXPECT_EQ(s.GetByteCount(), 5u);
}

TEST(CstringTest, WsprintfIsWholeAtAnyLength) {
  CSTRING s;
  EXPECT_EQ(s.wsprintfA("%d, %d, %s", 1, -3, "x"), 8);
  EXPECT_EQ(Text(s), "1, -3, x");
  const std::string long_text(5000, 'w');
  // The two brackets add 2 to the 5000 characters.
  EXPECT_EQ(s.wsprintfA("[%s]", long_text.c_str()), 5002);
  EXPECT_EQ(Text(s), "[" + long_text + "]");
  s = "self";
  // Both arguments point into the string that receives the result, so the old text must live until
  // the formatting is done.
  EXPECT_EQ(s.wsprintfA("%s-%s", static_cast<const char*>(s), static_cast<const char*>(s)), 9);
  EXPECT_EQ(Text(s), "self-self");
}

TEST(CstringTest, VirtualOperationsMakeCopyAndSizeStrings) {
  const CSTRING prototype("proto");
  // Raw storage with the size and alignment of a CSTRING; no object exists in it until
  // vCallConstructor runs.
  alignas(CSTRING) unsigned char storage[sizeof(CSTRING)];
  ASSERT_EQ(prototype.vGetSize(), sizeof(CSTRING));
  CBASE* made = reinterpret_cast<CBASE*>(storage);
  prototype.vCallConstructor(made);
  EXPECT_EQ(made->IsValidcBase(), 1);
  EXPECT_EQ(Text(*reinterpret_cast<CSTRING*>(storage)), "");
  EXPECT_EQ(Text(prototype), "proto") << "the prototype itself is untouched";
  // Only the copy brings the text over; construction alone left it empty.
  made->vCopy(prototype);
  EXPECT_EQ(Text(*reinterpret_cast<CSTRING*>(storage)), "proto");
  made->vCallDestructor();  // frees the text, not the storage (ASan checks)
}

// A temporary folder of this test's own, removed at the end.
class TempFolderTest : public ::testing::Test {
 protected:
  // Stops the test here if the store has no folder, before paths are built from an empty name.
  void SetUp() override { ASSERT_FALSE(folder_.empty()); }
  // Must stay declared before folder_, which is initialised from it; members are set up in the
  // order of their declaration.
  idxlib_testing::ScopedRegistryStore registry_{"cstring_test"};
  const std::string folder_ = registry_.folder().path();
};

TEST_F(TempFolderTest, GetShortPathNameIsThePathWholeAlsoWhenMissing) {
  // A path longer than the fixed buffers of old callers, that exists.
  std::string deep = folder_;
  while (deep.size() < 700) deep += "/" + std::string(60, 'd');
  ASSERT_TRUE(std::filesystem::create_directories(deep));
  CSTRING s;
  EXPECT_NE(s.GetShortPathNameA(deep.c_str()), 0);
  EXPECT_EQ(Text(s), deep);

  // A path that does not exist still succeeds and comes back unchanged.
  const std::string missing = folder_ + "/not/yet/made";
  EXPECT_NE(s.GetShortPathNameA(missing.c_str()), 0);
  EXPECT_EQ(Text(s), missing);

  // Without an argument the string's own text is the path.
  CSTRING itself(deep.c_str());
  EXPECT_NE(itself.GetShortPathNameA(), 0);
  EXPECT_EQ(Text(itself), deep);

  // An empty path is the one that fails, in contrast to a missing one.
  EXPECT_EQ(s.GetShortPathNameA(""), 0);
  EXPECT_EQ(Text(s), "");
}

TEST(CstringSystemTextTest, GetModuleFileNameOfTheProgram) {
  const std::string expected = idxlib_testing::ProgramPath();
  ASSERT_FALSE(expected.empty());
  CSTRING s("old");
  // A null module stands for the running program.
  EXPECT_NE(s.GetModuleFileNameA(nullptr), 0);
  EXPECT_EQ(Text(s), expected);
}

TEST_F(TempFolderTest, RegQueryValueReadsStringValuesWhole) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\cstring_test", 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const std::string long_value(5000, 'v');
  // Three bytes stored without a terminator; the reader has to add it to give "abc".
  const BYTE unterminated[] = {'a', 'b', 'c'};
  const DWORD number = 7;
  ASSERT_EQ(
      RegSetValueExA(key, "Long", 0, REG_SZ, reinterpret_cast<const BYTE*>(long_value.c_str()),
                     static_cast<DWORD>(long_value.size() + 1)),
      ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExA(key, "Bare", 0, REG_SZ, unterminated, sizeof unterminated),
            ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExA(key, "Empty", 0, REG_SZ, nullptr, 0), ERROR_SUCCESS);
  // A value of another type, which must read as a failure with empty text.
  ASSERT_EQ(RegSetValueExA(key, "Number", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number),
                           sizeof number),
            ERROR_SUCCESS);

  struct Case {
    const char* name;
    int result;
    std::string text;
  };
  const Case cases[] = {
      {"Long", 1, long_value}, {"long", 1, long_value}, {"Bare", 1, "abc"},
      {"Empty", 1, ""},        {"Missing", 0, ""},      {"Number", 0, ""},
  };
  // "long" finds the value stored as "Long", because value names ignore case. "Empty" succeeds
  // with no text, while "Missing" and "Number" fail and must clear the old one.
  for (const Case& c : cases) {
    CSTRING s("old");
    EXPECT_EQ(s.RegQueryValueA(key, c.name), c.result) << c.name;
    EXPECT_EQ(Text(s), c.text) << c.name;
  }
  RegCloseKey(key);
}

TEST_F(TempFolderTest, RegEnumKeyNamesSubKeysInOrderThenEmpty) {
  // Longer than the first buffer where the registry takes such names;
  // Windows takes at most 255 characters (Wine, below the test's own keys,
  // fewer), so there a long name within that.
  const std::string long_name(idxlib_testing::kKeyNamesMayBeLong ? 300 : 200, 'k');
  // Created out of order, so that the sorted order seen below comes from the registry and not from
  // the sequence of creation.
  for (const std::string& name : {std::string("beta"), long_name, std::string("Alpha")}) {
    HKEY sub = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, ("Software\\enum_test\\" + name).c_str(), 0,
                              nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(sub);
  }
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\enum_test", 0, KEY_ALL_ACCESS, &key),
            ERROR_SUCCESS);
  // Sorted without regard to case: a byte order would also put "Alpha" first, and the name made of
  // 'k' comes last.
  const std::string expected[] = {"Alpha", "beta", long_name};
  CSTRING s;
  // Where the long name has 300 characters, it exceeds the first buffer of 256 and is read again
  // with 512.
  for (DWORD index = 0; index < 3; ++index) {
    EXPECT_NE(s.RegEnumKeyA(key, index), 0) << index;
    EXPECT_EQ(Text(s), expected[index]) << index;
  }
  // Three keys exist, so index 3 is past the end; this is how a caller's loop finds its end, with
  // the string left empty.
  EXPECT_EQ(s.RegEnumKeyA(key, 3), 0);
  EXPECT_EQ(Text(s), "");
  RegCloseKey(key);
}

}  // namespace
