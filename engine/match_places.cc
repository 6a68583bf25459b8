#include "match_places.h"

#include <algorithm>

#include "query_eval.h"

namespace dtss {
namespace {

struct TextWord {
  std::string folded;
  size_t start;
  size_t end;
};

// The folded patterns of each term that a match rests on.
void GatherTerms(const QueryNode& node, FoldSettings fold,
                 std::vector<std::vector<std::string>>* terms) {
  switch (node.kind) {
    case QueryNode::kNot:
      return;
    case QueryNode::kAnd:
    case QueryNode::kOr:
      for (const auto& child : node.children) GatherTerms(*child, fold, terms);
      return;
    case QueryNode::kTerm: {
      std::vector<std::string> folded;
      for (const std::string& w : node.words) AppendRequestWords(w, fold, &folded);
      bool onlyStars = folded.size() == 1 && folded[0].find_first_not_of('*') == std::string::npos;
      if (!folded.empty() && !onlyStars) terms->push_back(std::move(folded));
      return;
    }
  }
}

bool WordMatches(const std::string& pattern, const std::string& word) {
  return HasWildcard(pattern) ? WildcardMatch(pattern, word) : pattern == word;
}

}  // namespace

TextPlaces FindMatchPlaces(const QueryNode& query, const std::string& text, FoldSettings fold) {
  std::vector<std::vector<std::string>> terms;
  GatherTerms(query, fold, &terms);
  TextPlaces places;
  if (terms.empty()) return places;
  std::vector<TextWord> words;
  WordScanner scanner(text.data(), text.size(), fold);
  TextWord word;
  while (scanner.Next(&word.folded, &word.start, &word.end)) words.push_back(word);
  for (const std::vector<std::string>& term : terms) {
    const size_t n = term.size();
    for (size_t i = 0; i + n <= words.size(); ++i) {
      size_t k = 0;
      while (k < n && WordMatches(term[k], words[i + k].folded)) ++k;
      if (k == n) places.emplace_back(words[i].start, words[i + n - 1].end);
    }
  }
  std::sort(places.begin(), places.end());
  TextPlaces joined;
  for (const auto& place : places) {
    if (!joined.empty() && place.first <= joined.back().second) {
      joined.back().second = std::max(joined.back().second, place.second);
    } else {
      joined.push_back(place);
    }
  }
  return joined;
}

}  // namespace dtss
