// Turns the bytes of a file into the UTF-8 text that is indexed, telling the
// file's kind from its bytes (the name is only a hint for markup and roff).
// Kinds and their type codes: plain text in UTF-8, UTF-16 with a byte-order
// mark or 7-bit ASCII (203), plain text in another character set, told by
// charset_detection.h or else taken as Windows-1252 (202), roff such as
// manual pages (203 or 202 by its character set: roff_text.h), HTML and XML
// (208: tags, scripts, styles and comments dropped, every named and numeric
// reference decoded), RTF (212: control words and groups that hold
// no text dropped, \'hh and \uN decoded), gzip (223: the content, itself
// extracted by these rules), and binary files (207: their runs of text
// characters, or passed over). Pure functions, safe from any thread.
#ifndef ENGINE_TEXT_EXTRACTION_H_
#define ENGINE_TEXT_EXTRACTION_H_

#include <cstdint>
#include <functional>
#include <string>

namespace dtss {

struct ExtractOptions {
  // The most a compressed file is expanded to; the rest is not indexed.
  size_t maxBytes = size_t{256} << 20;
  bool skipBinary = false;
  uint32_t minTextRun = 4;  // shortest text run kept from a binary file
  // Called now and then during a long extraction; false abandons it.
  std::function<bool()> keepGoing;
};

struct Extracted {
  bool ok = true;          // false: abandoned (keepGoing) or damaged gzip
  bool skipped = false;    // a binary file passed over
  bool truncated = false;  // compressed content cut at maxBytes
  uint16_t typeCode = 0;
  std::string text;        // UTF-8
};

Extracted ExtractText(const std::string& bytes, const std::string& name,
                      const ExtractOptions& options);
// The same, where a plain text takes the bytes over instead of a copy.
Extracted ExtractText(std::string&& bytes, const std::string& name,
                      const ExtractOptions& options);

// The bytes as UTF-8 text, read as a plain text file's are (UTF-8 with bad
// bytes replaced, UTF-16 with a byte-order mark, another character set
// told by its bytes, else Windows-1252), no markup read: for names and
// header values.
std::string PlainTextOf(const std::string& bytes);

// True when ExtractText would take the bytes as plain text (no compression,
// byte-order mark, RTF, markup or binary content): then every ASCII
// character of the text stands in the bytes as itself.
bool IsPlainText(const std::string& bytes, const std::string& name);

}  // namespace dtss

#endif  // ENGINE_TEXT_EXTRACTION_H_
