#include "match_mode.h"

#include <vector>

#include "request_words.h"

namespace idx {
namespace {

bool IsWildcard(char c) { return c == '*' || c == '?'; }
// The engine's request reader parts terms at blanks, at parentheses and at
// quotes.
bool EndsTerm(char c) { return IsRequestBlank(c) || c == '(' || c == ')' || c == '"'; }

bool IsWordByte(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  return u >= 0x80 || (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
}

bool IsOperator(const std::string& text, size_t begin, size_t end) {
  return OperatorOf(text.substr(begin, end - begin)) != RequestOperator::kNone;
}

bool OnlyWildcards(const std::string& text, size_t begin, size_t end) {
  for (size_t i = begin; i < end; ++i) {
    if (!IsWildcard(text[i])) return false;
  }
  return true;
}

// Where the wildcards of `mode` go for the term text[begin, end), added to
// *inserts in text order. A star that already leads or ends the term
// (also outside a phrase's quotes) is enough.
void MarkTerm(const std::string& text, size_t begin, size_t end, MatchMode mode,
              std::vector<size_t>* inserts) {
  size_t first = begin;
  while (first < end && !IsWordByte(text[first])) ++first;
  if (first == end) return;
  size_t last = end;
  while (!IsWordByte(text[last - 1])) --last;
  if (mode == MatchMode::kSuffix || mode == MatchMode::kSubstring) {
    size_t at = first;
    while (at > begin && IsWildcard(text[at - 1])) --at;
    const bool starred = (at < first && text[at] == '*') || text[begin] == '*';
    if (!starred) inserts->push_back(at);
  }
  if (mode == MatchMode::kPrefix || mode == MatchMode::kSubstring) {
    size_t at = last;
    while (at < end && IsWildcard(text[at])) ++at;
    const bool starred = (at > last && text[at - 1] == '*') || text[end - 1] == '*';
    if (!starred) inserts->push_back(at);
  }
}

}  // namespace

std::string ApplyMatchMode(const std::string& request, MatchMode mode) {
  if (mode == MatchMode::kExact) return request;
  std::vector<size_t> inserts;
  size_t pos = 0;
  const size_t size = request.size();
  while (pos < size) {
    const char c = request[pos];
    if (IsRequestBlank(c) || c == '(' || c == ')') {
      ++pos;
      continue;
    }
    size_t begin = pos;
    if (c != '"') {
      while (pos < size && !EndsTerm(request[pos])) ++pos;
      // Wildcards right before a quote belong to the phrase that follows.
      const bool leads_phrase = pos < size && request[pos] == '"' && OnlyWildcards(request, begin, pos);
      if (!leads_phrase) {
        if (!IsOperator(request, begin, pos)) MarkTerm(request, begin, pos, mode, &inserts);
        continue;
      }
    }
    // A phrase: its quotes and the wildcards right after them.
    const size_t close = request.find('"', pos + 1);
    if (close == std::string::npos) break;  // unclosed: the engine refuses it as written
    pos = close + 1;
    while (pos < size && IsWildcard(request[pos])) ++pos;
    MarkTerm(request, begin, pos, mode, &inserts);
  }
  std::string out;
  out.reserve(size + inserts.size());
  size_t copied = 0;
  for (size_t at : inserts) {
    out.append(request, copied, at - copied);
    out.push_back('*');
    copied = at;
  }
  out.append(request, copied, std::string::npos);
  return out;
}

}  // namespace idx
