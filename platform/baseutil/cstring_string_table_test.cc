// CSTRING's readers of resource strings over string tables registered with
// the POSIX layer (on Windows the resource compiler makes the tables, and
// the library's string table test reads them).
#include <gtest/gtest.h>

#include <string>

#include "baseutil/cstring.h"
#include "win32/resources.h"

namespace {

std::string Text(const CSTRING& s) { return static_cast<const char*>(s); }

TEST(CstringSystemTextTest, LoadStringAndIDsprintfReadWholeStrings) {
  static const std::string long_text(3000, 'L');
  static const W32_STRING_RESOURCE strings[] = {
      {301, "Indexing %s: %d files"},
      {302, long_text.c_str()},
      {303, ""},
  };
  static const W32_MODULE_RESOURCES resources = {strings, 3, nullptr, 0};
  static int module_marker;
  HINSTANCE instance = reinterpret_cast<HINSTANCE>(&module_marker);
  ASSERT_TRUE(W32_RegisterModuleResources(instance, &resources));

  CSTRING s("old");
  EXPECT_NE(s.LoadStringA(instance, 302), 0);
  EXPECT_EQ(Text(s), long_text);
  s = "old";
  EXPECT_EQ(s.LoadStringA(instance, 399), 0);
  EXPECT_EQ(Text(s), "");
  s = "old";
  EXPECT_EQ(s.LoadStringA(instance, 303), 0);
  EXPECT_EQ(Text(s), "");

  EXPECT_EQ(s.IDsprintf(instance, 301, "Docs", 12), 23);
  EXPECT_EQ(Text(s), "Indexing Docs: 12 files");
  EXPECT_EQ(s.IDsprintf(instance, 399, 1), -1);
  EXPECT_EQ(Text(s), "");
}

}  // namespace
