/*
 * Fetches a file's text and match places through a callback, has the lines picked around them,
 * cuts the long ones and formats each for the terminal. Marks are byte ranges within their line,
 * end excluded, and every step that changes the text must keep them in line with it. Escaping
 * comes last, in FormatShownLine, because it lengthens the text and would shift the marks.
 */
#include "result_lines.h"

#include <algorithm>
#include <cstdio>

namespace idx {
namespace {

constexpr size_t kLineWidth = 400;

// The colours grep uses: matched text bold red, line numbers green.
constexpr const char* kMarkColor = "\x1b[01;31m";
constexpr const char* kNumberColor = "\x1b[32m";
constexpr const char* kColorEnd = "\x1b[m";

struct Collected {
  std::string text;
  Places places;
};

// Copies both the text and the places, so the result does not depend on the caller's buffers after
// the callback returns.
void Collect(const char* text, uint32_t length, const CINDEX_MATCHPLACE* places,
             uint32_t place_count, void* user_data) {
  auto* out = static_cast<Collected*>(user_data);
  out->text.assign(text, length);
  for (uint32_t i = 0; i < place_count; ++i) {
    out->places.emplace_back(places[i].start, places[i].end);
  }
}

// UTF-8 continuation bytes have the form 10xxxxxx; the cast keeps the sign of char out of the
// test.
bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// `at` moved back to the start of the character it lies in.
size_t CharacterStart(const std::string& text, size_t at) {
  while (at > 0 && at < text.size() && IsContinuation(text[at])) --at;
  return at;
}

void AppendShown(const std::string& text, size_t from, size_t to, std::string* out) {
  for (size_t i = from; i < to; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    // Bytes from 0x80 up pass unchanged, which leaves UTF-8 text readable.
    if ((c < 0x20 && c != '\t') || c == 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof(escaped), "\\x%02x", c);
      *out += escaped;
    } else {
      *out += static_cast<char>(c);
    }
  }
}

}  // namespace

void ClipLine(ShownLine* line, size_t width) {
  if (line->text.size() <= width) return;
  size_t lead = line->marks.empty() ? 0 : line->marks[0].first;
  // A quarter of the width is kept before the first mark. With width 400 and a mark at 1000 to
  // 1005 in a line of 2000 ASCII bytes, the cut runs from 900 to 1300, and the mark moves to 103
  // to 108, counting the leading dots.
  size_t from = CharacterStart(line->text, lead > width / 4 ? lead - width / 4 : 0);
  size_t to = CharacterStart(line->text, std::min(line->text.size(), from + width));
  Places kept;
  const size_t shift = from == 0 ? 0 : 3;  // the leading "..."
  for (const auto& mark : line->marks) {
    size_t a = std::max(mark.first, from), b = std::min(mark.second, to);
    if (a < b) kept.emplace_back(a - from + shift, b - from + shift);
  }
  line->text = (from == 0 ? "" : "...") + line->text.substr(from, to - from) +
               (to < line->text.size() ? "..." : "");
  line->marks = kept;
}

ResultLines ReadResultLines(const CINDEX& index, const std::string& path,
                            const std::string& request, long sensitivity, size_t context,
                            size_t max_matching) {
  ResultLines result;
  Collected collected;
  if (index.GetFileMatches(path.c_str(), request.c_str(), sensitivity, Collect, &collected) !=
      CINDEXERR_OK) {
    // `read` is still false here, which tells a failed read from a file without matching lines.
    return result;
  }
  result.read = true;
  result.lines =
      PickMatchLines(collected.text, collected.places, context, max_matching, &result.more);
  for (ShownLine& line : result.lines) ClipLine(&line, kLineWidth);
  return result;
}

std::string FormatShownLine(const ShownLine& line, bool color) {
  std::string out;
  if (color) out += kNumberColor;
  out += std::to_string(line.number);
  if (color) out += kColorEnd;
  out += line.matches ? ':' : '-';
  size_t at = 0;
  // Relies on marks in ascending order that do not overlap, since `at` only moves forward.
  for (const auto& mark : line.marks) {
    AppendShown(line.text, at, mark.first, &out);
    if (color) out += kMarkColor;
    AppendShown(line.text, mark.first, mark.second, &out);
    if (color) out += kColorEnd;
    at = mark.second;
  }
  AppendShown(line.text, at, line.text.size(), &out);
  return out;
}

}  // namespace idx
