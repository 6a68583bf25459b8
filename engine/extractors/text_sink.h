// The text an extractor gathers from one file, held to a bound: what comes
// past the bound is dropped and the text marked as cut. Pieces that do not
// belong together (paragraphs, cells, pages, fields) are kept apart by a
// line end, so that no word runs from one into the next. Not shared
// between threads.
#ifndef ENGINE_EXTRACTORS_TEXT_SINK_H_
#define ENGINE_EXTRACTORS_TEXT_SINK_H_

#include <cstddef>
#include <string>

namespace dtss {

class TextSink {
 public:
  explicit TextSink(size_t maxBytes) : maxBytes_(maxBytes) {}

  // Appends text (UTF-8) up to the bound. False once the bound is reached.
  bool Append(const char* data, size_t size);
  bool Append(const std::string& text) { return Append(text.data(), text.size()); }
  // Ends the current piece: the next text starts after a line end.
  void Separate() { separate_ = !text_.empty(); }
  // Marks the text as cut by another bound (an archive's expansion): no
  // more is taken.
  void MarkTruncated() { truncated_ = true; }

  // Marks the text as cut short for a reason of the extractor's (a bound
  // on expansion); later text is dropped.
  void MarkCut() { truncated_ = true; }

  bool full() const { return truncated_; }
  bool truncated() const { return truncated_; }
  std::string& text() { return text_; }

 private:
  size_t maxBytes_;
  bool separate_ = false;
  bool truncated_ = false;
  std::string text_;
};

}  // namespace dtss

#endif  // ENGINE_EXTRACTORS_TEXT_SINK_H_
