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
  // Only the last words, as many as the longest term has, are kept: each
  // term is tried where it would end at the word just read, so that a text
  // of many million words costs no more than its places.
  size_t longest = 0;
  for (const std::vector<std::string>& term : terms) longest = std::max(longest, term.size());
  std::vector<TextWord> window(longest);
  size_t read = 0;
  WordScanner scanner(text.data(), text.size(), fold);
  TextWord word;
  while (scanner.Next(&word.folded, &word.start, &word.end)) {
    std::swap(window[read % longest], word);
    ++read;
    for (const std::vector<std::string>& term : terms) {
      const size_t n = term.size();
      if (n > read) continue;
      const size_t first = read - n;
      size_t k = 0;
      while (k < n && WordMatches(term[k], window[(first + k) % longest].folded)) ++k;
      if (k == n) {
        places.emplace_back(window[first % longest].start, window[(read - 1) % longest].end);
      }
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
