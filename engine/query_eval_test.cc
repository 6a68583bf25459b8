// The check that lets a search without an index pass over a plain file
// unread beyond it: it must never pass over a file that holds a match.
#include "query_eval.h"

#include <gtest/gtest.h>

#include <string>

namespace dtss {
namespace {

TEST(ContainsNoCaseTest, FindsTheLiteralInAnyCaseAndNothingElse) {
  struct Case {
    std::string bytes;
    std::string literal;  // lower case, as RequiredLiteral makes it
    bool found;
  };
  const Case cases[] = {
      {"pthread_mutex_lock", "mutex", true},
      {"a MUTEX here", "mutex", true},
      {"MuTeX", "mutex", true},
      {"mutex", "mutex", true},                  // the whole text
      {"xx mute", "mutex", false},               // cut short by the end
      {"mutexmute", "mutex", true},
      {"Mutemutex", "mutex", true},              // found after a false start
      {"MUTEmUTEx", "mutex", true},              // the lower-case lead later
      {"mmmmutex", "mutex", true},
      {"mutx mtex utex", "mutex", false},
      {"", "mutex", false},
      {"mut", "mutex", false},                   // shorter than the literal
      {std::string("a\0mutex", 7), "mutex", true},  // past a zero byte
      {"v42 and V42", "v42", true},
      {"4242", "42", true},                      // a digit first: one spelling
      {"anything", "", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ContainsNoCase(c.bytes, c.literal), c.found)
        << "'" << c.bytes << "' / '" << c.literal << "'";
  }
}

}  // namespace
}  // namespace dtss
