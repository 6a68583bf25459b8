// The members that the library supplies for the base utility classes.
#include <gtest/gtest.h>

#include <string>

#include "baseutil/baseutil.h"

namespace {

// The six length comparisons of s with n, as 0/1 results in the order
// ==, !=, <, <=, >, >=.
template <typename Number>
std::string Comparisons(const CSTRING& s, Number n) {
  std::string result;
  // Each operator returns an int, so all six are called and turned into digits. "xyz" has length
  // 3, so n = 3 makes ==, <= and >= true, which gives "100101".
  for (int r : {s == n, s != n, s < n, s <= n, s > n, s >= n}) result += r ? '1' : '0';
  return result;
}

// Runs one expectation through the four number types that have overloads of their own. A single
// expected string serves them all because the operators cut each value to an unsigned 32-bit
// count, so -1 is 0xFFFFFFFF in every form.
void ExpectInAllForms(const CSTRING& s, long long n, const std::string& expected) {
  EXPECT_EQ(Comparisons(s, static_cast<int>(n)), expected) << "int " << n;
  EXPECT_EQ(Comparisons(s, static_cast<unsigned int>(n)), expected) << "unsigned " << n;
  EXPECT_EQ(Comparisons(s, static_cast<long>(n)), expected) << "long " << n;
  EXPECT_EQ(Comparisons(s, static_cast<unsigned long>(n)), expected) << "unsigned long " << n;
}

TEST(CstringComparison, NumbersCompareWithTheLengthAsUnsigned32Bit) {
  struct Case {
    const char* text;
    long long number;
    const char* expected;  // ==, !=, <, <=, >, >=
  };
  // The text "123" against 123 shows that digits are not read as a number: its length 3 is less
  // than 123, which gives "011100".
  const Case cases[] = {
      {"xyz", 3, "100101"},  // the characters do not matter, only the length
      {"123", 123, "011100"},
      {"xyz", 2, "010011"},
      {"xyz", 4, "011100"},
      {"", 0, "100101"},
      // -1 is 0xFFFFFFFF: every string is shorter.
      {"", -1, "011100"},
      {"xyz", -1, "011100"},
  };
  for (const Case& c : cases) ExpectInAllForms(CSTRING(c.text), c.number, c.expected);
}

TEST(CstringComparison, LongNumbersAreCutTo32Bits) {
  // With a 32-bit long the cast itself would cut the value to 3 before the operator saw it, and
  // the test would prove nothing.
  if (sizeof(long) == 4) GTEST_SKIP() << "a long holds 32 bits on this target";
  CSTRING s("xyz");
  // 0x100000003 is 3 as an unsigned 32-bit value.
  const long long wide = 0x100000003LL;
  // Compared at full width, 3 would be less than 0x100000003 and the result would be "011100".
  EXPECT_EQ(Comparisons(s, static_cast<long>(wide)), "100101");
  EXPECT_EQ(Comparisons(s, static_cast<unsigned long>(wide)), "100101");
}

TEST(CstringComparison, TextComparesByContent) {
  CSTRING s("abc");
  EXPECT_EQ(s == "abc", 1);
  EXPECT_EQ(s != "abc", 0);
  // Both texts have length 3, so only a comparison of the characters can tell them apart.
  EXPECT_EQ(s == "abd", 0);
  EXPECT_EQ(s != "ABC", 1);
  EXPECT_EQ(CSTRING() == "", 1);
}

TEST(CstringMembers, AppendOperatorsReturnTheString) {
  CSTRING s("a");
  CSTRING tail("b");
  // Comparing addresses shows that the operator returns the string itself and not a copy. The tail
  // is a named object because this overload takes a non-const reference, to which a temporary does
  // not bind.
  EXPECT_EQ(&(s += tail), &s);
  EXPECT_EQ(&(s += "cd"), &s);
  EXPECT_EQ(&(s += 'e'), &s);
  EXPECT_STREQ(static_cast<const char*>(s), "abcde");
}

TEST(CstringMembers, LengthCasts) {
  const CSTRING s("four");
  EXPECT_EQ(static_cast<int>(s), 4);
  EXPECT_EQ(static_cast<unsigned int>(s), 4u);
  EXPECT_EQ(static_cast<long>(s), 4L);
  EXPECT_EQ(static_cast<unsigned long>(s), 4UL);
}

TEST(CstringMembers, IndexingForms) {
  CSTRING s("abc");
  EXPECT_EQ(s[0], 'a');
  EXPECT_EQ(s[1u], 'b');
  EXPECT_EQ(s[2L], 'c');
  EXPECT_EQ(s[2UL], 'c');
  EXPECT_EQ(s[static_cast<unsigned short>(1)], 'b');
  // A short -1 is sign-extended to 0xFFFFFFFF: the last character.
  EXPECT_EQ(s[static_cast<short>(-1)], 'c');
  // The operator returns a reference into the string, so the assignment changes the text in place.
  s[static_cast<short>(-1)] = 'z';
  EXPECT_STREQ(static_cast<const char*>(s), "abz");
  // An unsigned short 65535 stays 65535, a position past the end: writing
  // through it changes nothing.
  s[static_cast<unsigned short>(65535)] = 'q';
  EXPECT_STREQ(static_cast<const char*>(s), "abz");
  // An int -1 becomes 0xFFFFFFFF in the cast to unsigned, so it reaches the same last character
  // and finds the 'z' written above.
  EXPECT_EQ(s[-1], 'z');
}

TEST(CstringMembers, InsertCharacterAndAppendFile) {
  CSTRING s("ac");
  // The character goes to the buffer form of Insert with a length of 1, so it needs no terminator
  // behind it.
  EXPECT_NE(s.Insert('b', 1u), 0);
  EXPECT_STREQ(static_cast<const char*>(s), "abc");
  CSTRING path("folder");
  EXPECT_NE(path.AppendFile("name.txt"), 0);
  EXPECT_EQ(std::string(static_cast<const char*>(path)),
            std::string("folder") + kPathSeparator + "name.txt");
}

TEST(SuppliedConstructors, ClistDefaultIsAnEmptyListOfTypeOne) {
  CLIST list;
  EXPECT_EQ(list.IsValidcBase(), 1);
  EXPECT_EQ(list.GetCount(), 0u);
  EXPECT_EQ(list.GetItem(0), nullptr);
}

TEST(SuppliedConstructors, FileSpecCopyKeepsSpecsAndFlags) {
  CFILESTR source;
  ASSERT_NE(source.AppendFileSpec("*.txt", 0), 0);
  ASSERT_NE(source.AppendFileSpec("/home/me/docs", kFileSpecSubfolders), 0);
  CFILESTR copy(source);
  unsigned int index = 0;
  CSTRING spec;
  // Starts off zero, so that the 0 expected for the first spec has to come from the call.
  DWORD flags = 99;
  ASSERT_NE(copy.EnumFileSpecs(&index, &spec, &flags), 0);
  EXPECT_STREQ(static_cast<const char*>(spec), "*.txt");
  EXPECT_EQ(flags, 0u);
  ASSERT_NE(copy.EnumFileSpecs(&index, &spec, &flags), 0);
  EXPECT_STREQ(static_cast<const char*>(spec), "/home/me/docs");
  EXPECT_EQ(flags, kFileSpecSubfolders);
  // The index carries the position from call to call, so the third call finds the two specs used
  // up and returns 0.
  EXPECT_EQ(copy.EnumFileSpecs(&index, &spec, &flags), 0);
}

TEST(SuppliedConstructors, DataStringCopyKeepsItsDefaultSeparator) {
  CDATASTR source("7, 8");
  CDATASTR copy(source);
  unsigned int index = 0;
  unsigned int number = 0;
  // Separator '\0' selects the string's own separator, which the copy
  // must have taken over.
  ASSERT_NE(copy.EnumItems(&index, &number, '\0'), 0);
  EXPECT_EQ(number, 7u);
  ASSERT_NE(copy.EnumItems(&index, &number, '\0'), 0);
  EXPECT_EQ(number, 8u);
}

TEST(CbaseSignature, DamagedSignatureSurvivesCopies) {
  CSTRING damaged("text");
  // A copy must not turn a damaged object into a valid one. CDATASTR is tried as well because it
  // has a copy constructor of its own, which hands the source on to CSTRING.
  damaged.signature = 0;
  CSTRING copy(damaged);
  EXPECT_EQ(copy.IsValidcBase(), 0);
  CDATASTR damaged_data("1");
  damaged_data.signature = 0;
  CDATASTR data_copy(damaged_data);
  EXPECT_EQ(data_copy.IsValidcBase(), 0);
}

}  // namespace
