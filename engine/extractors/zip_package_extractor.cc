// Office Open XML, OpenDocument and EPUB files: a first pass over the
// members' names tells the kind, a second reads the members that hold text.
#include <cstring>

#include "zip_package.h"

namespace dtss {

// Goes through the names to the end, since the deciding members may come in any order. A
// recognised mimetype wins over the Office Open XML members. Damage is reported only once
// [Content_Types].xml or a non-empty mimetype was met; any other broken zip is simply kNone.
ZipPackageKind TellZipPackage(const std::string& bytes, bool* damagedPackage) {
  ZipMembers zip(bytes);
  bool contentTypes = false, word = false, sheet = false, slides = false;
  std::string name, mimetype;
  while (zip.Next(&name)) {
    if (name == "mimetype") {
      bool longer = false;
      // A failed read leaves its reason in zip.error(), which the damage check after the loop
      // looks at.
      if (!zip.ReadWhole(128, &mimetype, &longer)) break;
    } else if (name == "[Content_Types].xml") {
      contentTypes = true;
    } else if (name == "word/document.xml") {
      word = true;
    } else if (name == "xl/workbook.xml") {
      sheet = true;
    } else if (name == "ppt/presentation.xml") {
      slides = true;
    }
  }
  // The EPUB type is compared whole, so "application/epub+zip" followed by a newline would not
  // match untrimmed.
  while (!mimetype.empty() && (mimetype.back() == '\n' || mimetype.back() == '\r' ||
                               mimetype.back() == ' ')) {
    mimetype.pop_back();
  }
  *damagedPackage = !zip.error().empty() && (contentTypes || !mimetype.empty());
  // 35 is the length of the prefix; what follows it, such as "text", is left open.
  if (mimetype.compare(0, 35, "application/vnd.oasis.opendocument.") == 0) {
    return ZipPackageKind::kOpenDocument;
  }
  if (mimetype == "application/epub+zip") return ZipPackageKind::kEpub;
  if (contentTypes && word) return ZipPackageKind::kWordprocessing;
  if (contentTypes && sheet) return ZipPackageKind::kSpreadsheet;
  if (contentTypes && slides) return ZipPackageKind::kPresentation;
  return ZipPackageKind::kNone;
}

bool ReadXmlMember(ZipMembers* zip, const XmlTextRules& rules, TextSink* sink, std::string* why) {
  XmlTextReader reader(rules, sink);
  bool wellFormed = true;
  // A false from the callback ends Read early, yet Read still returns true. Bad XML therefore
  // shows in wellFormed, and intact turns false only for damage in the zip.
  bool intact = zip->Read([&](const char* data, size_t size) {
    wellFormed = reader.Feed(data, size, false);
    return wellFormed && !sink->full();
  });
  if (!intact) {
    *why = zip->error();
    return false;
  }
  // A member cut by the expansion bound ends where it was cut.
  if (wellFormed && !zip->cut() && !sink->full()) wellFormed = reader.Feed("", 0, true);
  if (!wellFormed) {
    *why = "damaged XML: " + reader.error();
    return false;
  }
  sink->Separate();
  return true;
}

// Damage the caller found comes first with its own reason, then an error that ended the walk over
// the members; only a pass free of both can be marked cut.
ExtractorResult EndOfPackage(const ZipMembers& zip, bool damaged, const std::string& why,
                             uint16_t typeCode, TextSink* sink) {
  if (damaged) return ExtractorResult::Unreadable(why);
  if (!zip.error().empty()) return ExtractorResult::Unreadable(zip.error());
  if (zip.cut()) sink->MarkCut();
  return ExtractorResult::Read(typeCode);
}

ExtractorResult ExtractZipPackage(const std::string& bytes, const std::string&, TextSink* sink) {
  bool damaged = false;
  ZipPackageKind kind = TellZipPackage(bytes, &damaged);
  // Checked before the kind, because a package that breaks off early may lack the member that
  // names its kind and would otherwise pass as NotMine.
  if (damaged) return ExtractorResult::Unreadable("damaged zip file");
  switch (kind) {
    case ZipPackageKind::kNone: return ExtractorResult::NotMine();
    case ZipPackageKind::kWordprocessing:
      return ExtractOfficeOpenXml(bytes, ZipPackageKind::kWordprocessing, sink);
    case ZipPackageKind::kSpreadsheet:
      return ExtractOfficeOpenXml(bytes, ZipPackageKind::kSpreadsheet, sink);
    case ZipPackageKind::kPresentation:
      return ExtractOfficeOpenXml(bytes, ZipPackageKind::kPresentation, sink);
    case ZipPackageKind::kOpenDocument: return ExtractOpenDocument(bytes, sink);
    case ZipPackageKind::kEpub: return ExtractEpub(bytes, sink);
  }
  return ExtractorResult::NotMine();
}

}  // namespace dtss
