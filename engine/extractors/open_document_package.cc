// OpenDocument text, spreadsheets and presentations: every text of the
// body (paragraphs, headings, cells, frames, notes, annotations) with
// tracked deletions left out, and the properties of meta.xml (title,
// subject, description, keywords, authors).
#include "zip_package.h"

namespace dtss {
namespace {

const XmlTextRules& ContentRules() {
  static const XmlTextRules rules = [] {
    XmlTextRules r;
    r.within = "body";
    r.skipElements = {"tracked-changes", "binary-data", "forms"};
    r.attributeText = {{"table", "name"}};  // sheet names
    r.breakElements = {"p",           "h",    "s",          "tab",   "line-break",
                       "table-cell",  "table-row", "list-item", "frame", "note-citation",
                       "annotation",  "page", "notes"};
    return r;
  }();
  return rules;
}

const XmlTextRules& MetaRules() {
  static const XmlTextRules rules = [] {
    XmlTextRules r;
    r.textElements = {"title", "subject", "description", "keyword", "initial-creator",
                      "creator"};
    r.breakElements = r.textElements;
    return r;
  }();
  return rules;
}

}  // namespace

ExtractorResult ExtractOpenDocument(const std::string& bytes, TextSink* sink) {
  ZipMembers zip(bytes);
  std::string name, why;
  bool damaged = false;
  while (!damaged && !sink->full() && !zip.cut() && zip.Next(&name)) {
    if (name == "content.xml") {
      damaged = !ReadXmlMember(&zip, ContentRules(), sink, &why);
    } else if (name == "meta.xml") {
      damaged = !ReadXmlMember(&zip, MetaRules(), sink, &why);
    }
    if (damaged) why = name + ": " + why;
  }
  return EndOfPackage(zip, damaged, why, 223, sink);
}

}  // namespace dtss
