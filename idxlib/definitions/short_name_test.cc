// Short index names: the seven-character checksum of a text, and when the
// name is also stored in the definition.
#include <gtest/gtest.h>

#include <string>

#include "idxlib/idxlib.h"
#include "tests/test_support.h"

namespace {

using idxlib_test::Text;

std::string NameOf(const char* text) {
  CIDXDEF d;
  return Text(d.GetShortIndexName(text));
}

TEST(ShortIndexName, KnownNames) {
  struct Case {
    const char* text;
    const char* name;
  };
  const Case cases[] = {
      {"abc", "01HM4O1"},
      {"a", "00000O1"},
      {"abcd", "CHHM4O1"},
      // Bytes are summed unsigned: 0xFF adds 255, not -1.
      {"\xff", "00001V3"},
  };
  for (const Case& c : cases) EXPECT_EQ(NameOf(c.text), c.name) << c.text;
}

TEST(ShortIndexName, SumOfWordsDecides) {
  EXPECT_EQ(NameOf("abcdefgh"), NameOf("efghabcd"));
  EXPECT_NE(NameOf("ABC"), NameOf("abc"));
  // Every byte counts, however long the text.
  std::string long_text(100000, 'x');
  std::string changed = long_text;
  changed.back() = 'y';
  EXPECT_NE(NameOf(long_text.c_str()), NameOf(changed.c_str()));
  const std::string name = NameOf(long_text.c_str());
  ASSERT_EQ(name.size(), 7u);
  EXPECT_EQ(name.find_first_not_of("0123456789ABCDEFGHIJKLMNOPQRSTUV"), std::string::npos);
  EXPECT_NE(std::string("0123").find(name.back()), std::string::npos);
}

TEST(ShortIndexName, OnlyTheDescriptionFormStoresTheName) {
  CIDXDEF d;
  d.IndexDescription = "abc";
  d.ShortIndexName = "old";
  EXPECT_EQ(Text(d.GetShortIndexName("abcd")), "CHHM4O1");
  EXPECT_EQ(Text(d.GetShortIndexName("")), "");
  EXPECT_EQ(Text(d.ShortIndexName), "old");
  EXPECT_EQ(Text(d.GetShortIndexName(nullptr)), "01HM4O1");
  EXPECT_EQ(Text(d.ShortIndexName), "01HM4O1");
  // An empty description gives nothing and stores nothing.
  d.IndexDescription = "";
  EXPECT_EQ(Text(d.GetShortIndexName(nullptr)), "");
  EXPECT_EQ(Text(d.ShortIndexName), "01HM4O1");
}

}  // namespace
