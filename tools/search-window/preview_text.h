// The preview of one found file as the window shows it: the picked lines,
// each after its line number ("12:" where the request matches, "13-" for a
// line around a match), "--" between groups of lines that do not follow
// each other, and the places of the matches as character ranges of the
// shown text. Pure functions.
#ifndef SEARCH_WINDOW_PREVIEW_TEXT_H_
#define SEARCH_WINDOW_PREVIEW_TEXT_H_

#include <QString>
#include <QVector>

#include "result_lines.h"

namespace search_window {

struct PreviewText {
  QString text;
  // [start, end) in UTF-16 units of `text`, in order.
  QVector<QPair<int, int>> marks;
};

// Control characters other than the tab show as U+FFFD, so a file's bytes
// never change how the rest of the preview reads.
PreviewText BuildPreview(const idx::ResultLines& lines);

}  // namespace search_window

#endif  // SEARCH_WINDOW_PREVIEW_TEXT_H_
