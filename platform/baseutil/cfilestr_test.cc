// CFILESTR: awkward specs round trip through the text form and through a
// definition-style INI line; list texts, refusals and the tidying members.
#include "baseutil/cfilestr.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "test_support.h"
#include "win32/profile.h"

namespace {

using Spec = std::pair<std::string, DWORD>;
using Specs = std::vector<Spec>;

Specs Enumerate(const CFILESTR& set) {
  Specs specs;
  unsigned int index = 0;
  CSTRING spec;
  DWORD flags = 0;
  while (set.EnumFileSpecs(&index, &spec, &flags)) {
    specs.emplace_back(static_cast<const char*>(spec), flags);
    if (specs.size() > 1000) break;  // a cursor that does not move
  }
  return specs;
}

std::string Text(const CSTRING& s) { return static_cast<const char*>(s); }

// What a private-profile reader would strip or split: the text must have
// none of it.
void ExpectStorable(const std::string& text) {
  EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << text;
  if (text.empty()) return;
  EXPECT_NE(text.front(), ' ') << text;
  EXPECT_NE(text.front(), '\t') << text;
  EXPECT_NE(text.back(), ' ') << text;
  EXPECT_NE(text.back(), '\t') << text;
  const bool quoted = text.front() == text.back() && (text.front() == '"' || text.front() == '\'');
  EXPECT_FALSE(quoted) << text;
}

const std::vector<Specs>& AwkwardSets() {
  static const std::vector<Specs> sets = {
      {{"*.txt", 0}},
      {{"My Documents", 0}, {"*.a b", 2}},
      {{"\"My Docs\"", 0}},
      {{"'single'", 1}},
      {{"\"", 0}},
      {{"\"a", 2}, {"b\"", 0}},
      {{"'a", 0}, {"b'", 0}},
      {{"key=value", 1}, {"==", 0}, {"a=b=c", 4}},
      {{"/home/j\xC3\xB6rg/\xE4\xF6\xFC", 1}, {"\xFF\x80", 0}},
      {{"C:\\DOCS\\", 1}, {"\\\\server\\share", 0}, {"\\", 2}},
      {{"a", 1}, {"b", 2}, {"c", 4}, {"d", 0xFFFFFFFFu}, {"e", 0}, {"f", 3}},
      {{"x  y\tz", 0}, {"[General]", 0}, {"#x", 0}, {"x,y", 0}},
      {{"123", 0}, {"7", 7}, {"*.*", 0}, {"?x*", 2}},
      {{"same", 0}, {"same", 0}, {"same", 2}},
  };
  return sets;
}

CFILESTR* Build(const Specs& specs) {
  CFILESTR* set = new CFILESTR();
  for (const Spec& spec : specs) {
    EXPECT_NE(set->AppendFileSpec(spec.first.c_str(), spec.second), 0) << spec.first;
  }
  return set;
}

TEST(CfilestrTest, AwkwardSpecsRoundTrip) {
  for (const Specs& specs : AwkwardSets()) {
    CFILESTR* set = Build(specs);
    EXPECT_EQ(Enumerate(*set), specs) << Text(*set);
    ExpectStorable(Text(*set));

    // The text read by a host and handed back gives the same specs.
    CFILESTR reread(static_cast<const char*>(*set));
    EXPECT_EQ(Enumerate(reread), specs) << Text(*set);
    delete set;
  }
}

TEST(CfilestrTest, FormForHosts) {
  CFILESTR set;
  ASSERT_NE(set.AppendFileSpec("*.txt", 0), 0);
  ASSERT_NE(set.AppendFileSpec("*.tmp", 2), 0);
  ASSERT_NE(set.AppendFileSpec("/home/me/docs", 1), 0);
  EXPECT_EQ(Text(set), "*.txt;*.tmp|2;/home/me/docs|1");

  CFILESTR quoted;
  ASSERT_NE(quoted.AppendFileSpec("\"My Docs\"", 0), 0);
  EXPECT_EQ(Text(quoted), "\"My Docs\";");
  ASSERT_NE(quoted.AppendFileSpec("next", 0), 0);
  EXPECT_EQ(Text(quoted), "\"My Docs\";next") << "the guard goes once it is not needed";
}

TEST(CfilestrTest, EnumerationCursor) {
  CFILESTR set(";a|x;;b|2 ;c|;|5");  // written by hand, not by AppendFileSpec
  EXPECT_EQ(Enumerate(set), (Specs{{"a|x", 0}, {"b", 2}, {"c|", 0}}));

  unsigned int index = 0;
  CSTRING spec("unchanged");
  DWORD flags = 77;
  CFILESTR one("only|4");
  EXPECT_NE(one.EnumFileSpecs(&index, nullptr, nullptr), 0);
  const unsigned int end = index;
  EXPECT_EQ(one.EnumFileSpecs(&index, &spec, &flags), 0);
  EXPECT_EQ(index, end);
  EXPECT_EQ(Text(spec), "unchanged");
  EXPECT_EQ(flags, 77u);

  index = 0xFFFFFFF0u;
  EXPECT_EQ(one.EnumFileSpecs(&index, &spec, &flags), 0);
  EXPECT_EQ(one.EnumFileSpecs(nullptr, &spec, &flags), 0);
  EXPECT_EQ(Enumerate(CFILESTR()), Specs{});
}

// True when `text` is whole UTF-8 (no check of overlong forms: the cases
// hold none).
bool IsUtf8(const std::string& text) {
  for (size_t i = 0; i < text.size();) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    size_t length = 0;
    if (lead < 0x80) {
      length = 1;
    } else if (lead >= 0xC2 && lead < 0xE0) {
      length = 2;
    } else if (lead >= 0xE0 && lead < 0xF0) {
      length = 3;
    } else if (lead >= 0xF0 && lead < 0xF5) {
      length = 4;
    }
    if (length == 0 || i + length > text.size()) return false;
    for (size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    }
    i += length;
  }
  return true;
}

// True when the system's profile calls give `text` back as written: where
// the code page is UTF-8 they hand back U+FFFD for bytes that are not UTF-8
// (no file name there holds such bytes).
bool CarriedByTheProfileCalls(const std::string& text) {
  return idxlib_testing::kSystemTextMayHoldAnyBytes || IsUtf8(text);
}

// A temporary folder of this test's own, removed at the end.
class CfilestrFileTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(folder_.empty()); }
  idxlib_testing::TempFolder temp_{"cfilestr_test"};
  const std::string folder_ = temp_.path();
};

TEST_F(CfilestrFileTest, AwkwardSpecsRoundTripThroughADefinitionFileLine) {
  const std::string path = folder_ + "/definition.ini";
  for (const Specs& specs : AwkwardSets()) {
    CFILESTR* set = Build(specs);
    if (!CarriedByTheProfileCalls(Text(*set))) {
      delete set;
      continue;
    }
    {
      std::ofstream file(path, std::ios::binary | std::ios::trunc);
      file << "[General]\r\nFile Type Set=" << Text(*set) << "\r\nSensitivity=1\r\n";
    }
    char buffer[4096] = {};
    GetPrivateProfileStringA("General", "File Type Set", "", buffer, sizeof buffer, path.c_str());
    EXPECT_EQ(std::string(buffer), Text(*set));
    EXPECT_EQ(Enumerate(CFILESTR(buffer)), specs) << buffer;
    delete set;
  }
}

TEST_F(CfilestrFileTest, RandomSpecsRoundTripOrAreRefused) {
  // Specs of awkward bytes; the ones with a blank at an end, and those with
  // ';' or '|' and a flag word, must be refused; all others come back.
  static const char kAlphabet[] = "a Z\t\"'=\\/.*?\xE9\xFF;|07";
  unsigned int seed = 12345;
  auto next = [&seed](unsigned int below) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % below;
  };
  const DWORD kFlags[] = {0, 1, 2, 4, 3, 0xFFFFFFFFu, 123456};
  const std::string path = folder_ + "/random.ini";
  for (int round = 0; round < 300; ++round) {
    CFILESTR set;
    Specs kept;
    for (unsigned int n = 1 + next(4); n > 0; --n) {
      std::string spec;
      for (unsigned int length = 1 + next(6); length > 0; --length) {
        spec += kAlphabet[next(sizeof kAlphabet - 1)];
      }
      const DWORD flags = kFlags[next(7)];
      if (flags == 0 && spec.find_first_of(";|") != std::string::npos) continue;  // a list text
      const bool blank_end = spec.front() == ' ' || spec.front() == '\t' || spec.back() == ' ' ||
                             spec.back() == '\t';
      const bool holdable = !blank_end && spec.find_first_of(";|") == std::string::npos;
      EXPECT_EQ(set.AppendFileSpec(spec.c_str(), flags) != 0, holdable) << "[" << spec << "]";
      if (holdable) kept.emplace_back(spec, flags);
    }
    ASSERT_EQ(Enumerate(set), kept) << Text(set);
    ExpectStorable(Text(set));
    if (!CarriedByTheProfileCalls(Text(set))) continue;
    {
      std::ofstream file(path, std::ios::binary | std::ios::trunc);
      file << "[General]\r\nFile Location Set=" << Text(set) << "\r\n";
    }
    char buffer[1024] = {};
    GetPrivateProfileStringA("General", "File Location Set", "", buffer, sizeof buffer,
                             path.c_str());
    ASSERT_EQ(Enumerate(CFILESTR(buffer)), kept) << Text(set);
  }
}

TEST(CfilestrTest, AppendingAListTextAppendsItsSpecs) {
  CFILESTR set;
  ASSERT_NE(set.AppendFileSpec("first|1", 0), 0);
  ASSERT_NE(set.AppendFileSpec("a;b|2; c d |4 ;;", 0), 0);
  EXPECT_EQ(Enumerate(set), (Specs{{"first", 1}, {"a", 0}, {"b", 2}, {"c d", 4}}));
  ExpectStorable(Text(set));

  // As the search does: a whole set text, appended with flag 0 to an empty
  // set, gives back that set's own specs.
  for (const Specs& specs : AwkwardSets()) {
    CFILESTR* source = Build(specs);
    CFILESTR names;
    EXPECT_NE(names.AppendFileSpec(*source, 0), 0) << Text(*source);
    EXPECT_EQ(Enumerate(names), specs) << Text(*source);
    delete source;
  }
}

TEST(CfilestrTest, RefusesWhatTheFormCannotHold) {
  struct Case {
    const char* spec;
    DWORD flags;
  };
  const Case cases[] = {
      {nullptr, 0},        {"", 0},        {"", 2},      {" a", 0},    {"a ", 0},
      {"\ta", 1},          {"a\t", 0},     {"a\nb", 0},  {"a\rb", 1},  {"a\r\n", 0},
      {"a;b", 2},          {"a|b", 1},     {"a|2", 1},   {"a;b|x", 0}, {"a|99999999999", 0},
      {"a|4294967296", 0}, {"a|-1", 0},    {"a; |2", 0}, {";;", 0},    {" ; ", 0},
      {"a;b\nc", 0},       {"a;b|2|3", 0}, {"a|", 0},    {"|", 0},
  };
  for (const Case& c : cases) {
    CFILESTR set;
    ASSERT_NE(set.AppendFileSpec("kept", 1), 0);
    EXPECT_EQ(set.AppendFileSpec(c.spec, c.flags), 0)
        << (c.spec ? c.spec : "(null)") << " " << c.flags;
    EXPECT_EQ(Text(set), "kept|1") << (c.spec ? c.spec : "(null)");
  }
  CFILESTR set;
  EXPECT_NE(set.AppendFileSpec("a|4294967295", 0), 0);
  EXPECT_EQ(Enumerate(set), (Specs{{"a", 0xFFFFFFFFu}}));
}

TEST(CfilestrTest, SingleSpecsCarryWhatThePlainFormCannot) {
  const Specs specs = {
      {"a;b.txt", 0},     {"/data/x|y", 1}, {" lead", 0},  {"trail ", 2},  {"\tboth\t", 4},
      {"  two  ", 0},     {"in side", 0},   {"a|5", 0},    {"a|5", 7},     {"x|s|v|b", 0},
      {";", 1},           {"|", 0},         {"|2", 0},     {"*.txt", 0},   {"\"q\"", 0},
  };
  CFILESTR set;
  for (const Spec& spec : specs) {
    ASSERT_NE(set.AppendSingleFileSpec(spec.first.c_str(), spec.second), 0) << spec.first;
  }
  EXPECT_EQ(Enumerate(set), specs) << Text(set);
  ExpectStorable(Text(set));
  // The tidying members keep them as they are.
  CFILESTR cleaned(static_cast<const char*>(set));
  ASSERT_NE(cleaned.CleanFileSpecs(0), 0);
  EXPECT_EQ(Enumerate(cleaned), specs) << Text(cleaned);
  ASSERT_NE(cleaned.RemoveBackslashes(), 0);
  EXPECT_EQ(Enumerate(cleaned), specs) << Text(cleaned);
  // Plain specs are written as AppendFileSpec writes them.
  CFILESTR plain;
  ASSERT_NE(plain.AppendSingleFileSpec("/home/me/docs", 1), 0);
  EXPECT_EQ(Text(plain), "/home/me/docs|1");

  for (const char* refused : {static_cast<const char*>(nullptr), "", "a\nb", "a\r"}) {
    CFILESTR kept("kept|1");
    EXPECT_EQ(kept.AppendSingleFileSpec(refused, 0), 0);
    EXPECT_EQ(Text(kept), "kept|1");
  }
}

TEST(CfilestrTest, CleanFileSpecs) {
  struct Case {
    const char* text;
    const char* cleaned;
  };
  const Case cases[] = {
      {"", ""},
      {" a ; ;b|2;a;a|1; b|2 ;a|0", "a;b|2;a|1"},
      {"  \"x\"  ", "\"x\";"},
      {"*.txt;*.TXT;*.txt", "*.txt;*.TXT"},
      {"a\r\nb;\nc", "a;b;c"},
      {"  ;  ;", ""},
      {"x |2;x|2;x| 2 ", "x|2"},
  };
  for (const Case& c : cases) {
    CFILESTR set(c.text);
    EXPECT_NE(set.CleanFileSpecs(0), 0) << c.text;
    EXPECT_EQ(Text(set), c.cleaned) << c.text;
    ExpectStorable(Text(set));
  }
  CFILESTR set(" a ;a");
  EXPECT_EQ(set.CleanFileSpecs(1), 0);
  EXPECT_EQ(Text(set), " a ;a");
}

TEST(CfilestrTest, RemoveBackslashesDropsTrailingSeparators) {
  CFILESTR set("/a/b/;/|1;///;/c//|2;x\\;rel/dir/");
  EXPECT_NE(set.RemoveBackslashes(), 0);
  // A '\\' ends a folder only where it is the system's separator.
  const std::string x = idxlib_testing::kPathSeparator == '\\' ? "x" : "x\\";
  EXPECT_EQ(Enumerate(set),
            (Specs{{"/a/b", 0}, {"/", 1}, {"/", 0}, {"/c", 2}, {x, 0}, {"rel/dir", 0}}));

  // A spec left with a blank at its end is guarded like any other text.
  CFILESTR blank;
  ASSERT_NE(blank.AppendFileSpec("/name ends in blank /", 0), 0);
  EXPECT_NE(blank.RemoveBackslashes(), 0);
  EXPECT_EQ(Enumerate(blank), (Specs{{"/name ends in blank ", 0}}));
  ExpectStorable(Text(blank));
}

TEST(CfilestrTest, RewrittenSpecsEndingInAFlagWordKeepFlagsZero) {
  // In a host's text these are specs with flags 0 that end in "|N" (the
  // first two items have no flag word, the third an explicit zero one).
  // Written back bare, "a|5" would read as "a" with flags 5 and "|7" as no
  // spec at all.
  const char* const kText = "a|5/;|7/;b|9|0;c/|2";
  CFILESTR stripped(kText);
  ASSERT_EQ(Enumerate(stripped), (Specs{{"a|5/", 0}, {"|7/", 0}, {"b|9", 0}, {"c/", 2}}));
  EXPECT_NE(stripped.RemoveBackslashes(), 0);
  EXPECT_EQ(Enumerate(stripped), (Specs{{"a|5", 0}, {"|7", 0}, {"b|9", 0}, {"c", 2}}));

  CFILESTR cleaned(kText);
  EXPECT_NE(cleaned.CleanFileSpecs(0), 0);
  EXPECT_EQ(Enumerate(cleaned), (Specs{{"a|5/", 0}, {"|7/", 0}, {"b|9", 0}, {"c/", 2}}));
  EXPECT_EQ(Text(cleaned), "a|5/;|7/;b|9|0;c/|2");
}

}  // namespace
