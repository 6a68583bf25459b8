// PDF through the PDF library's C++ interface: the document's title,
// author, subject and keywords, then the text of every page in reading
// order, each a piece of its own. A document locked by a user password is
// unreadable; one with only an owner password opens with the empty user
// password and is read.
#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-page.h>

#include <climits>
#include <memory>

#include "extractor.h"

namespace dtss {
namespace {

void Quiet(const std::string&, void*) {}

bool AppendUnicode(const poppler::ustring& text, TextSink* sink) {
  if (text.empty()) return true;
  poppler::byte_array utf8 = text.to_utf8();
  bool room = sink->Append(utf8.data(), utf8.size());
  sink->Separate();
  return room;
}

}  // namespace

ExtractorResult ExtractPdf(const std::string& bytes, const std::string&, TextSink* sink) {
  // The library's complaints about damaged files would go to the host's
  // standard error.
  poppler::set_debug_error_function(Quiet, nullptr);
  if (bytes.size() > static_cast<size_t>(INT_MAX)) return ExtractorResult::Unreadable("too large");
  std::unique_ptr<poppler::document> document(
      poppler::document::load_from_raw_data(bytes.data(), static_cast<int>(bytes.size())));
  if (!document) return ExtractorResult::Unreadable("not a PDF the library can open");
  if (document->is_locked()) return ExtractorResult::Unreadable("locked by a password");
  if (!AppendUnicode(document->get_title(), sink) ||
      !AppendUnicode(document->get_author(), sink) ||
      !AppendUnicode(document->get_subject(), sink) ||
      !AppendUnicode(document->get_keywords(), sink)) {
    return ExtractorResult::Read();
  }
  int pages = document->pages();
  for (int i = 0; i < pages; ++i) {
    std::unique_ptr<poppler::page> page(document->create_page(i));
    if (!page) continue;
    if (!AppendUnicode(page->text(page->page_rect(), poppler::page::non_raw_non_physical_layout),
                       sink)) {
      break;
    }
  }
  return ExtractorResult::Read();
}

}  // namespace dtss
