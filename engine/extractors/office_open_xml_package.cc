// Office Open XML: the text runs of a word-processing document's body,
// notes, comments, headers and footers; a spreadsheet's shared strings,
// inline strings, cell values, sheet names and comments; a presentation's
// slides and notes; and for each the document properties (title, subject,
// author, keywords, description).
#include <cstring>

#include "zip_package.h"

namespace dtss {
namespace {

bool StartsWith(const std::string& s, const char* prefix) {
  return s.compare(0, std::strlen(prefix), prefix) == 0;
}

bool EndsWith(const std::string& s, const char* suffix) {
  size_t n = std::strlen(suffix);
  return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

// The members that hold text, by kind (names as the packages write them).
bool HoldsText(const std::string& name, ZipPackageKind kind) {
  if (!EndsWith(name, ".xml")) return false;
  switch (kind) {
    case ZipPackageKind::kWordprocessing:
      return name == "word/document.xml" || name == "word/footnotes.xml" ||
             name == "word/endnotes.xml" || name == "word/comments.xml" ||
             StartsWith(name, "word/header") || StartsWith(name, "word/footer");
    case ZipPackageKind::kSpreadsheet:
      return name == "xl/sharedStrings.xml" || name == "xl/workbook.xml" ||
             StartsWith(name, "xl/worksheets/sheet") || StartsWith(name, "xl/comments");
    case ZipPackageKind::kPresentation:
      return StartsWith(name, "ppt/slides/slide") || StartsWith(name, "ppt/notesSlides/") ||
             StartsWith(name, "ppt/comments/");
    default:
      return false;
  }
}

const XmlTextRules& PartRules() {
  static const XmlTextRules rules = [] {
    XmlTextRules r;
    // w:t, a:t, the t of shared and inline strings; deleted text (delText)
    // and field codes (instrText) are not text.
    r.textElements = {"t"};
    r.breakElements = {"p", "tab", "br", "cr", "tc", "si", "c", "row", "comment", "footnote",
                       "endnote", "sp", "txBody"};
    r.attributeText = {{"sheet", "name"}};
    r.cellValues = true;
    return r;
  }();
  return rules;
}

const XmlTextRules& PropertyRules() {
  static const XmlTextRules rules = [] {
    XmlTextRules r;
    r.textElements = {"title", "subject", "creator", "keywords", "description"};
    r.breakElements = r.textElements;
    return r;
  }();
  return rules;
}

}  // namespace

ExtractorResult ExtractOfficeOpenXml(const std::string& bytes, ZipPackageKind kind,
                                     TextSink* sink) {
  ZipMembers zip(bytes);
  std::string name, why;
  bool damaged = false;
  while (!damaged && !sink->full() && !zip.cut() && zip.Next(&name)) {
    if (name == "docProps/core.xml") {
      damaged = !ReadXmlMember(&zip, PropertyRules(), sink, &why);
    } else if (HoldsText(name, kind)) {
      damaged = !ReadXmlMember(&zip, PartRules(), sink, &why);
    }
    if (damaged) why = name + ": " + why;
  }
  return EndOfPackage(zip, damaged, why, kind == ZipPackageKind::kWordprocessing ? 217 : 223,
                      sink);
}

}  // namespace dtss
