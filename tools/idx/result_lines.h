// The lines of a found file that idx search shows under it: read at display
// time through the library's file text (the text as the engine reads the
// file, of whatever format), picked around the places where the request
// matches, and written as grep -n writes them. Runs on the caller's thread
// through the session's handle.
#ifndef IDX_RESULT_LINES_H_
#define IDX_RESULT_LINES_H_

#include <cstddef>
#include <string>
#include <vector>

#include "idxlib/cindex.h"
#include "match_lines.h"

namespace idx {

struct ResultLines {
  bool read = false;  // false: the file's text could not be had
  std::vector<ShownLine> lines;
  bool more = false;  // matching lines were left out by the bound
};

// The lines to show of the file at `path` for `request`, words compared as
// in an index of `sensitivity`: up to `max_matching` matching lines, each
// with `context` lines around it. Long lines are cut around their first
// mark (ClipLine).
ResultLines ReadResultLines(const CINDEX& index, const std::string& path,
                            const std::string& request, long sensitivity, size_t context,
                            size_t max_matching);

// A line longer than `width` bytes cut to about that many around its first
// mark, at character edges, with "..." where text was cut; its marks moved
// with it (a mark cut off goes, one cut through keeps its part).
void ClipLine(ShownLine* line, size_t width);

// One line as grep -n writes it: "12:text" for a matching line, "12-text"
// for one around it. With `color` the number and the marks are coloured
// with terminal escapes. Control characters but the tab are escaped
// ("\x1b"), so a line of a file can never drive the terminal.
std::string FormatShownLine(const ShownLine& line, bool color);

}  // namespace idx

#endif  // IDX_RESULT_LINES_H_
