#include "document_format.h"

#include <cstring>

namespace dtss {
namespace {

bool LooksLikePdf(const std::string& bytes, const std::string&) {
  // Writers may put a little junk before the header; readers look for it
  // in the first kilobyte.
  size_t window = bytes.size() < 1024 ? bytes.size() : 1024;
  return bytes.substr(0, window).find("%PDF-") != std::string::npos;
}

bool LooksLikeZip(const std::string& bytes, const std::string&) {
  return bytes.size() >= 4 && std::memcmp(bytes.data(), "PK\x03\x04", 4) == 0;
}

struct FormatEntry {
  DocumentFormat format;
  const char* name;
  bool (*matches)(const std::string& bytes, const std::string& name);
};

// Tried in order; the first that matches decides.
const FormatEntry kFormats[] = {
    {DocumentFormat::kPdf, "pdf", LooksLikePdf},
    {DocumentFormat::kZipPackage, "zip", LooksLikeZip},
};

}  // namespace

DocumentFormat DetectDocumentFormat(const std::string& bytes, const std::string& name) {
  for (const FormatEntry& entry : kFormats) {
    if (entry.matches(bytes, name)) return entry.format;
  }
  return DocumentFormat::kNone;
}

const char* DocumentFormatName(DocumentFormat format) {
  for (const FormatEntry& entry : kFormats) {
    if (entry.format == format) return entry.name;
  }
  return "none";
}

}  // namespace dtss
