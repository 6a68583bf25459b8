/*
 * Turns picked lines into one text and the match places in it. Matches arrive as byte offsets
 * within a line and leave as UTF-16 offsets within the whole text, so each is converted and then
 * moved by where its line begins.
 */
#include "preview_text.h"

namespace search_window {
namespace {

QString Shown(const std::string& bytes) {
  QString text = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
  for (QChar& c : text) {
    // One unit is replaced by one unit, so the length stays the same and offsets counted by Units
    // still fit the shown text.
    if (c != QLatin1Char('\t') && (c.unicode() < 0x20 || c.unicode() == 0x7f)) {
      c = QChar(0xFFFD);
    }
  }
  return text;
}

// The UTF-16 length of the first `bytes` bytes of `text`.
int Units(const std::string& text, size_t bytes) {
  return static_cast<int>(QString::fromUtf8(text.data(), static_cast<qsizetype>(bytes)).size());
}

}  // namespace

PreviewText BuildPreview(const idx::ResultLines& lines) {
  PreviewText preview;
  bool first = true;
  for (const idx::ShownLine& line : lines.lines) {
    if (line.starts_group && !first) preview.text += QStringLiteral("--\n");
    first = false;
    QString number = QString::number(line.number).rightJustified(6) +
                     QLatin1Char(line.matches ? ':' : '-') + QLatin1Char(' ');
    // Where the line's own text begins. For a first line numbered 12 the prefix "    12: " takes 8
    // units, so bytes 3 to 6 of "é foo" become units 10 to 13.
    const int start = static_cast<int>(preview.text.size() + number.size());
    preview.text += number + Shown(line.text) + QLatin1Char('\n');
    for (const auto& mark : line.marks) {
      preview.marks.push_back({start + Units(line.text, mark.first),
                               start + Units(line.text, mark.second)});
    }
  }
  if (lines.more) preview.text += QStringLiteral("(more matching lines)\n");
  return preview;
}

}  // namespace search_window
