// The office documents and e-books that are zip files of XML, told apart by
// their members, and what their extractors share. Stateless; safe from any
// thread.
#ifndef ENGINE_EXTRACTORS_ZIP_PACKAGE_H_
#define ENGINE_EXTRACTORS_ZIP_PACKAGE_H_

#include <string>

#include "extractor.h"
#include "xml_text_reader.h"
#include "zip_members.h"

namespace dtss {

enum class ZipPackageKind {
  kNone,            // another zip file, or not a zip file at all
  kWordprocessing,  // [Content_Types].xml with word/document.xml
  kSpreadsheet,     // [Content_Types].xml with xl/workbook.xml
  kPresentation,    // [Content_Types].xml with ppt/presentation.xml
  kOpenDocument,    // a mimetype member naming an OpenDocument type
  kEpub,            // a mimetype member "application/epub+zip"
};

// Tells the kind from the members' names and the mimetype member alone.
// *damagedPackage is set when the zip breaks off after members that make it
// a package.
ZipPackageKind TellZipPackage(const std::string& bytes, bool* damagedPackage);

// Streams the current member of `zip` through an XML reader with `rules`
// into `sink`. False when the member or its XML is damaged (*why says).
bool ReadXmlMember(ZipMembers* zip, const XmlTextRules& rules, TextSink* sink, std::string* why);

// The extractors of each kind, each in a file of its own.
ExtractorResult ExtractOfficeOpenXml(const std::string& bytes, ZipPackageKind kind,
                                     TextSink* sink);
ExtractorResult ExtractOpenDocument(const std::string& bytes, TextSink* sink);
ExtractorResult ExtractEpub(const std::string& bytes, TextSink* sink);

// How a package's pass over its members ended: read, or unreadable with
// the zip's own complaint; a pass stopped by the expansion bound is read,
// its text marked cut.
ExtractorResult EndOfPackage(const ZipMembers& zip, bool damaged, const std::string& why,
                             uint16_t typeCode, TextSink* sink);

}  // namespace dtss

#endif  // ENGINE_EXTRACTORS_ZIP_PACKAGE_H_
