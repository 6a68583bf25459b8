// The lines of a file's text that a search result shows: those where the
// request matches, numbered from 1, with the lines around them, each with
// the places of the match on it. Pure functions.
#ifndef IDX_MATCH_LINES_H_
#define IDX_MATCH_LINES_H_

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace idx {

// Byte ranges [first, second).
using Places = std::vector<std::pair<size_t, size_t>>;

struct ShownLine {
  long number;      // from 1
  std::string text; // without its line end
  bool matches;     // a match lies on it; else a line around one
  Places marks;     // the match places on this line, within `text`
  // True for the first line of a group that does not follow the line
  // before it in the file (grep's "--" goes before it).
  bool starts_group;
};

// The lines to show of `text` for the match `places` (byte ranges of the
// text, in order): at most `max_matching` lines where a match lies, each
// with up to `context` lines before and after it (a line is shown once).
// A line ends at LF, CR LF or CR. A place that spans lines marks each part.
// *more becomes true when matching lines were left out by the bound.
std::vector<ShownLine> PickMatchLines(const std::string& text, const Places& places,
                                      size_t context, size_t max_matching, bool* more);

}  // namespace idx

#endif  // IDX_MATCH_LINES_H_
