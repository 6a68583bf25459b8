// The formats whose text the engine leaves to its extractor worker (worker
// side: extractors/extractor_table.h), told from a file's first bytes, its
// name only a hint. Telling reads a few bytes at fixed places and parses
// nothing, so that no damaged or hostile file is parsed inside the host's
// process. Pure functions, safe from any thread.
#ifndef ENGINE_DOCUMENT_FORMAT_H_
#define ENGINE_DOCUMENT_FORMAT_H_

#include <cstdint>
#include <string>

namespace dtss {

// Numbers kept between the engine and its worker (the request carries one):
// a new format takes the next number.
enum class DocumentFormat : uint32_t {
  kNone = 0,        // not one of these: extracted in process
  kPdf = 1,         // "%PDF-" within the first 1,024 bytes
  kZipPackage = 2,  // a zip file: office documents, e-books (the worker tells)
  kArchive = 3,     // tar, 7z, bzip2, xz, zstd, a gzip of a tar (its stored
                    // name, or the file's name, ends in .tar, .tgz, .taz)
  kMail = 4,        // a message (.eml) or an mbox folder of them
};

DocumentFormat DetectDocumentFormat(const std::string& bytes, const std::string& name);

// A short lower-case name for the log ("pdf", "zip").
const char* DocumentFormatName(DocumentFormat format);

}  // namespace dtss

#endif  // ENGINE_DOCUMENT_FORMAT_H_
