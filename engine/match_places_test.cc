// The places a request's match rests on, as the lines of a search result
// show them highlighted: each must lie on a word the search itself counts.
#include "match_places.h"

#include <gtest/gtest.h>

#include <string>

#include "query_eval.h"

namespace dtss {
namespace {

// The places as "[text]" marks within the text, so a case reads at a glance.
std::string Marked(const std::string& request, const std::string& text, FoldSettings fold) {
  std::string why;
  std::unique_ptr<QueryNode> query = ParseRequest(request, &why);
  EXPECT_TRUE(query) << request << ": " << why;
  if (!query) return std::string();
  std::string out;
  size_t at = 0;
  for (const auto& place : FindMatchPlaces(*query, text, fold)) {
    out += text.substr(at, place.first - at) + "[" +
           text.substr(place.first, place.second - place.first) + "]";
    at = place.second;
  }
  return out + text.substr(at);
}

TEST(MatchPlacesTest, MarksTheWordsAndPhrasesThatMatch) {
  struct Case {
    std::string request;
    std::string text;
    std::string marked;
  };
  const Case cases[] = {
      {"mutex", "a Mutex, two MUTEXES, mutex.", "a [Mutex], two MUTEXES, [mutex]."},
      {"mut*", "mutex mutable amut", "[mutex] [mutable] amut"},
      {"*tex", "mutex latex text", "[mutex] [latex] text"},
      {"m?t", "mat met meet", "[mat] [met] meet"},
      {"\"budget review\"", "budget  review; review budget",
       "[budget  review]; review budget"},
      {"pthread_create", "pthread_create(x) pthread create", "[pthread_create](x) [pthread create]"},
      {"alpha OR beta", "beta alpha gamma", "[beta] [alpha] gamma"},
      {"alpha NOT beta", "alpha beta", "[alpha] beta"},  // no place for NOT's terms
      {"\"a b\" OR b", "a b c", "[a b] c"},              // overlapping places joined
      {"\"a a b\" OR \"b c\" OR c", "a a a b c a a b", "a [a a b c] [a a b]"},
      {"*", "anything at all", "anything at all"},
      {"caf\xC3\xA9", "cafe caf\xC3\xA9 CAF\xC3\x89", "cafe [caf\xC3\xA9] [CAF\xC3\x89]"},
      {"zzz", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Marked(c.request, c.text, FoldSettings()), c.marked) << c.request;
  }
}

TEST(MatchPlacesTest, ComparesWordsAsTheIndexDoes) {
  FoldSettings exact;
  exact.caseSensitive = true;
  EXPECT_EQ(Marked("Mutex", "mutex Mutex", exact), "mutex [Mutex]");
  FoldSettings loose;
  loose.accentSensitive = false;
  EXPECT_EQ(Marked("cafe", "cafe caf\xC3\xA9", loose), "[cafe] [caf\xC3\xA9]");
}

// Every place marked is a place the search counts: the number of word
// places equals the hits of a search of the text for a one-word request.
TEST(MatchPlacesTest, PlacesAgreeWithTheHitCount) {
  const std::string text = "lock unlock LOCK locks lock; lockfree lock";
  for (const char* request : {"lock", "lock*", "*lock", "l?ck"}) {
    std::string why;
    std::unique_ptr<QueryNode> query = ParseRequest(request, &why);
    ASSERT_TRUE(query);
    TextTermSource source(text, FoldSettings());
    DocHits docs;
    bool bad = false;
    ASSERT_TRUE(Evaluate(*query, &source, &docs, &why, &bad));
    ASSERT_EQ(docs.size(), 1u);
    EXPECT_EQ(static_cast<int64_t>(FindMatchPlaces(*query, text, FoldSettings()).size()),
              docs[0].second)
        << request;
  }
}

}  // namespace
}  // namespace dtss
