// Fuzzes the engine's text extraction. The input's first byte chooses the
// file name (the hint for markup) and the options, the rest is the file.
// Checks that what comes out is UTF-8 with a known type code.
#include <algorithm>
#include <string>

#include "fuzz_support.h"
#include "text_extraction.h"

namespace {

// Well-formed UTF-8: no stray continuation bytes, no overlong forms, no
// surrogates, nothing above U+10FFFF.
bool IsUtf8(const std::string& text) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  for (size_t i = 0; i < n;) {
    const unsigned char c = s[i];
    size_t extra = 0;
    uint32_t cp = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if (c >= 0xC2 && c <= 0xDF) {
      extra = 1;
      cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      extra = 2;
      cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      extra = 3;
      cp = c & 0x07;
    } else {
      return false;
    }
    if (i + extra >= n) return false;
    for (size_t k = 1; k <= extra; ++k) {
      if ((s[i + k] & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (s[i + k] & 0x3F);
    }
    const uint32_t least[] = {0, 0x80, 0x800, 0x10000};
    if (cp < least[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += extra + 1;
  }
  return true;
}

bool KnownTypeCode(uint16_t code) {
  for (uint16_t known : {202, 203, 207, 208, 212, 223}) {
    if (code == known) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static const char* const kNames[] = {"a.txt", "a.html", "a.htm", "a.xml", "a.rtf",
                                       "a.gz",  "a",      "a.bin"};
  const uint8_t choice = data[0];
  const std::string name = kNames[choice & 7];
  dtss::ExtractOptions options;
  options.skipBinary = (choice & 8) != 0;
  options.minTextRun = (choice >> 4) & 7;
  const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

  const dtss::Extracted out = dtss::ExtractText(bytes, name, options);
  if (!out.ok) return 0;
  if (out.skipped) {
    FUZZ_CHECK(options.skipBinary && out.text.empty());
    return 0;
  }
  FUZZ_CHECK(KnownTypeCode(out.typeCode));
  // Each byte read (the input, or what a compressed input expands to within
  // maxBytes) gives at most one replacement character of three bytes.
  FUZZ_CHECK(out.text.size() <= std::max(bytes.size(), options.maxBytes) * 4);
  FUZZ_CHECK(IsUtf8(out.text));
  return 0;
}
