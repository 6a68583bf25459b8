/*
 * Picks the lines of a text that contain matches, adds context around them and turns the places
 * into marks counted from each line's start. The text is split, the places are spread over the
 * lines, the lines to show are chosen, and the result is built in line order. Places must be
 * sorted by start, because the walk over the lines never goes back.
 */
#include "match_lines.h"

#include <algorithm>

namespace idx {
namespace {

struct LineSpan {
  size_t start;
  size_t end;  // before the line end
};

// "\n", "\r" and "\r\n" each end one line. "a\r\nb\n" gives two lines, with no empty one at the
// end; an empty text gives one empty line.
std::vector<LineSpan> SplitLines(const std::string& text) {
  std::vector<LineSpan> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\n' && text[i] != '\r') continue;
    lines.push_back(LineSpan{start, i});
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size() || lines.empty()) lines.push_back(LineSpan{start, text.size()});
  return lines;
}

}  // namespace

std::vector<ShownLine> PickMatchLines(const std::string& text, const Places& places,
                                      size_t context, size_t max_matching, bool* more) {
  *more = false;
  std::vector<LineSpan> lines = SplitLines(text);
  // The marks of each line, found by walking lines and places together.
  std::vector<Places> marks(lines.size());
  size_t line = 0;
  for (const auto& place : places) {
    while (line < lines.size() && lines[line].end < place.first) ++line;
    // A place may span lines: in "ab\ncd" the place 1 to 4 marks 1 to 2 on the first line and 0 to
    // 1 on the second.
    for (size_t k = line; k < lines.size() && lines[k].start < place.second; ++k) {
      size_t from = std::max(place.first, lines[k].start);
      size_t to = std::min(place.second, lines[k].end);
      if (from < to) marks[k].emplace_back(from - lines[k].start, to - lines[k].start);
    }
  }
  std::vector<bool> shown(lines.size(), false);
  size_t matching = 0;
  for (size_t k = 0; k < lines.size(); ++k) {
    if (marks[k].empty()) continue;
    // Tested only at a further matching line, so *more is set only when one is really left out.
    if (matching == max_matching) {
      *more = true;
      break;
    }
    ++matching;
    size_t from = k >= context ? k - context : 0;
    size_t to = std::min(lines.size() - 1, k + context);
    for (size_t j = from; j <= to; ++j) shown[j] = true;
  }
  // Context after the last matching line shown may reach a matching line
  // left out by the bound: it is shown as context, unmarked.
  std::vector<ShownLine> out;
  size_t kept_matching = 0;
  // No line is shown yet; -2 keeps the first line from being flagged as following a gap.
  long last = -2;
  for (size_t k = 0; k < lines.size(); ++k) {
    if (!shown[k]) continue;
    bool matches = !marks[k].empty() && kept_matching < matching;
    if (matches) ++kept_matching;
    long number = static_cast<long>(k) + 1;
    out.push_back(ShownLine{number, text.substr(lines[k].start, lines[k].end - lines[k].start),
                            matches, matches ? marks[k] : Places(), last != -2 && number != last + 1});
    last = number;
  }
  return out;
}

}  // namespace idx
