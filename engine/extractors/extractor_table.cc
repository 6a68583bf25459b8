#include "extractor_table.h"

#include "text_extraction.h"

namespace dtss {
namespace {

struct ExtractorEntry {
  DocumentFormat format;
  ExtractorFunction extract;
  uint16_t typeCode;  // for a result that names none
};

// The extractors this build has (the CMake probes decide which libraries
// were found), in the order they are tried.
const ExtractorEntry kExtractors[] = {
#if DTSS_WORKER_HAS_PDF
    {DocumentFormat::kPdf, ExtractPdf, 204},
#endif
#if DTSS_WORKER_HAS_ZIP
    {DocumentFormat::kZipPackage, ExtractZipPackage, 223},
#endif
#if DTSS_WORKER_HAS_ARCHIVES
    // A zip that is no office document or e-book is an archive.
    {DocumentFormat::kZipPackage, ExtractArchive, 223},
    {DocumentFormat::kArchive, ExtractArchive, 223},
#endif
#if DTSS_WORKER_HAS_MAIL
    {DocumentFormat::kMail, ExtractMail, 203},
#endif
    {DocumentFormat::kNone, nullptr, 0},
};

}  // namespace

ExtractorResult ExtractDocument(DocumentFormat format, const std::string& bytes,
                                const std::string& name, TextSink* sink) {
  for (const ExtractorEntry& entry : kExtractors) {
    if (entry.extract == nullptr || entry.format != format) continue;
    ExtractorResult result = entry.extract(bytes, name, sink);
    if (result.kind == ExtractorResult::kNotMine) continue;
    if (result.typeCode == 0) result.typeCode = entry.typeCode;
    return result;
  }
  return ExtractorResult::NotMine();
}

ExtractorResult ExtractAnyFile(const std::string& bytes, const std::string& name,
                               TextSink* sink) {
  DocumentFormat format = DetectDocumentFormat(bytes, name);
  if (format != DocumentFormat::kNone) {
    ExtractorResult result = ExtractDocument(format, bytes, name, sink);
    if (result.kind != ExtractorResult::kNotMine) return result;
  }
  ExtractOptions options;
  Extracted text = ExtractText(bytes, name, options);
  if (!text.ok) return ExtractorResult::Unreadable("damaged compressed content");
  if (!text.skipped) sink->Append(text.text);
  return ExtractorResult::Read(text.typeCode);
}

}  // namespace dtss
