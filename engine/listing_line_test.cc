// The listing line of each kind of path: plain ones byte for byte, the
// ones the plain form cannot carry escaped.
#include "listing_line.h"

#include <gtest/gtest.h>

namespace dtss {
namespace {

TEST(ListingLineTest, PlainPathsAsTheyAreOthersEscaped) {
  struct Case {
    std::string path;
    std::string line;
  };
  const Case cases[] = {
      {"/docs/a.txt", "/docs/a.txt -> 3\n"},
      // A blank, a CR, a backslash or ">" alone can be carried plainly.
      {"/docs/a b\\c\r>d *e", "/docs/a b\\c\r>d *e -> 3\n"},
      {"/docs/x -y", "/docs/x -y -> 3\n"},
      {"/docs/line\nend", "*/docs/line\\nend -> 3\n"},
      {"/docs/a -> b", "*/docs/a -\\> b -> 3\n"},
      {"/docs/a ->\\\r\n", "*/docs/a -\\>\\\\\\r\\n -> 3\n"},
      {"*star", "**star -> 3\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ListingLine(c.path, 3), c.line) << c.path;
  }
}

}  // namespace
}  // namespace dtss
