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

bool StartsWith(const std::string& bytes, const char* magic, size_t size) {
  return bytes.size() >= size && std::memcmp(bytes.data(), magic, size) == 0;
}

bool EndsWithNoCase(const std::string& text, const char* suffix) {
  size_t n = std::strlen(suffix);
  if (text.size() < n) return false;
  for (size_t i = 0; i < n; ++i) {
    char c = text[text.size() - n + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    if (c != suffix[i]) return false;
  }
  return true;
}

// The name a gzip header stores (its FNAME field, right after the ten fixed
// bytes when no extra field comes first), "" when none.
std::string GzipStoredName(const std::string& bytes) {
  if (bytes.size() < 11 || (bytes[3] & 0x08) == 0 || (bytes[3] & 0x04) != 0) return std::string();
  size_t end = bytes.find('\0', 10);
  if (end == std::string::npos || end - 10 > 1024) return std::string();
  return bytes.substr(10, end - 10);
}

bool LooksLikeArchive(const std::string& bytes, const std::string& name) {
  if (StartsWith(bytes, "7z\xBC\xAF\x27\x1C", 6) || StartsWith(bytes, "BZh", 3) ||
      StartsWith(bytes, "\xFD" "7zXZ\x00", 6) || StartsWith(bytes, "\x28\xB5\x2F\xFD", 4)) {
    return true;
  }
  if (bytes.size() >= 263 && bytes.compare(257, 5, "ustar") == 0) return true;
  if (StartsWith(bytes, "\x1F\x8B", 2)) {
    std::string stored = GzipStoredName(bytes);
    for (const std::string& n : {stored, name}) {
      if (EndsWithNoCase(n, ".tar") || EndsWithNoCase(n, ".tgz") ||
          EndsWithNoCase(n, ".tar.gz") || EndsWithNoCase(n, ".taz")) {
        return true;
      }
    }
  }
  return false;
}

bool IsHeaderLine(const std::string& bytes, size_t start, size_t end) {
  size_t colon = bytes.find(':', start);
  if (colon == std::string::npos || colon >= end || colon == start) return false;
  for (size_t i = start; i < colon; ++i) {
    unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c <= ' ' || c >= 0x7F) return false;
  }
  return true;
}

// A message: an mbox separator line first, or a block of header lines
// (continuations indented) that names a sender and one of a subject, a
// date, receivers or a message id, in the first 16 KB.
bool LooksLikeMail(const std::string& bytes, const std::string&) {
  size_t window = bytes.size() < 16384 ? bytes.size() : 16384;
  size_t pos = 0;
  if (StartsWith(bytes, "From ", 5)) {
    pos = bytes.find('\n');
    if (pos == std::string::npos || pos >= window) return false;
    ++pos;
  }
  bool from = false, other = false;
  while (pos < window) {
    size_t end = bytes.find('\n', pos);
    if (end == std::string::npos || end > window) end = window;
    size_t length = end - pos;
    if (length == 0 || (length == 1 && bytes[pos] == '\r')) break;  // the header block ends
    if (bytes[pos] != ' ' && bytes[pos] != '\t') {
      if (!IsHeaderLine(bytes, pos, end)) return false;
      std::string field = bytes.substr(pos, bytes.find(':', pos) - pos);
      for (char& c : field) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
      }
      from = from || field == "from";
      other = other || field == "subject" || field == "date" || field == "to" ||
              field == "message-id" || field == "received";
    }
    pos = end + 1;
  }
  return from && other;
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
    {DocumentFormat::kArchive, "archive", LooksLikeArchive},
    {DocumentFormat::kMail, "mail", LooksLikeMail},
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
