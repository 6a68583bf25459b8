// EPUB: the title, authors, subjects and description of the package files
// (.opf), then every chapter (XHTML, HTML) through the engine's markup
// extraction, in the order the zip holds them.
#include <cstring>

#include "text_extraction.h"
#include "zip_package.h"

namespace dtss {
namespace {

bool EndsWithNoCase(const std::string& s, const char* suffix) {
  size_t n = std::strlen(suffix);
  if (s.size() < n) return false;
  for (size_t i = 0; i < n; ++i) {
    char c = s[s.size() - n + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != suffix[i]) return false;
  }
  return true;
}

bool IsChapter(const std::string& name) {
  return EndsWithNoCase(name, ".xhtml") || EndsWithNoCase(name, ".html") ||
         EndsWithNoCase(name, ".htm");
}

const XmlTextRules& PackageRules() {
  static const XmlTextRules rules = [] {
    XmlTextRules r;
    r.textElements = {"title", "creator", "subject", "description"};
    r.within = "metadata";
    r.breakElements = r.textElements;
    return r;
  }();
  return rules;
}

constexpr size_t kMostChapterBytes = size_t{256} << 20;

// A chapter's text through the markup extraction, from at most
// kMostChapterBytes of its markup.
bool ReadChapter(ZipMembers* zip, const std::string& name, TextSink* sink, std::string* why) {
  size_t room = kMostChapterBytes;
  std::string markup;
  bool longer = false;
  if (!zip->ReadWhole(room, &markup, &longer)) {
    *why = name + ": " + zip->error();
    return false;
  }
  ExtractOptions options;
  options.skipBinary = true;
  Extracted text = ExtractText(markup, name, options);
  if (text.ok && !text.skipped) sink->Append(text.text);
  sink->Separate();
  if (longer) sink->MarkCut();
  return true;
}

}  // namespace

ExtractorResult ExtractEpub(const std::string& bytes, TextSink* sink) {
  ZipMembers zip(bytes);
  std::string name, why;
  bool damaged = false;
  while (!damaged && !sink->full() && !zip.cut() && zip.Next(&name)) {
    if (EndsWithNoCase(name, ".opf")) {
      damaged = !ReadXmlMember(&zip, PackageRules(), sink, &why);
      if (damaged) why = name + ": " + why;
    } else if (IsChapter(name)) {
      damaged = !ReadChapter(&zip, name, sink, &why);
    }
  }
  return EndOfPackage(zip, damaged, why, 223, sink);
}

}  // namespace dtss
