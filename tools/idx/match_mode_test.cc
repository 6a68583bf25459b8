#include "match_mode.h"

#include <gtest/gtest.h>

namespace idx {
namespace {

TEST(MatchModeTest, WildcardsGoOntoEveryTermAndNothingElse) {
  struct Case {
    const char* request;
    MatchMode mode;
    const char* out;
  };
  const Case cases[] = {
      {"gpl OR bsd", MatchMode::kPrefix, "gpl* OR bsd*"},
      {"(gpl OR bsd)", MatchMode::kPrefix, "(gpl* OR bsd*)"},
      {"(gpl or bsd) and not mit", MatchMode::kSuffix, "(*gpl or *bsd) and not *mit"},
      {"Or aNd NoT", MatchMode::kSubstring, "Or aNd NoT"},
      {"alru", MatchMode::kSubstring, "*alru*"},
      {"orange ANDROID", MatchMode::kPrefix, "orange* ANDROID*"},
      // A phrase is one term: its outer words take the wildcard.
      {"\"budget review\" deadline", MatchMode::kPrefix, "\"budget review*\" deadline*"},
      {"\"budget review\"", MatchMode::kSuffix, "\"*budget review\""},
      {"\" budget, review. \"", MatchMode::kSubstring, "\" *budget, review*. \""},
      {"*\"budget review\"*", MatchMode::kSubstring, "*\"budget review\"*"},
      {"?\"budget review\"", MatchMode::kSuffix, "?\"*budget review\""},
      // Words joined by separators are one term to the engine.
      {"pthread_create", MatchMode::kPrefix, "pthread_create*"},
      {"-budget,", MatchMode::kSubstring, "-*budget*,"},
      // Stars already there; other wildcards kept.
      {"budg* *view", MatchMode::kSubstring, "*budg* *view*"},
      {"b?dget", MatchMode::kPrefix, "b?dget*"},
      {"budge?", MatchMode::kPrefix, "budge?*"},
      // No word: nothing to mark, so no lone star that matches every word.
      {"- ( ) \"\" \"--\"", MatchMode::kPrefix, "- ( ) \"\" \"--\""},
      {"caf\xc3\xa9", MatchMode::kPrefix, "caf\xc3\xa9*"},
      // An unclosed quote reaches the engine as written, to be refused.
      {"gpl \"open end", MatchMode::kPrefix, "gpl* \"open end"},
      {"gpl OR bsd", MatchMode::kExact, "gpl OR bsd"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ApplyMatchMode(c.request, c.mode), c.out) << c.request;
  }
}

}  // namespace
}  // namespace idx
