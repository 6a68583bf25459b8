/*
 * Turns the raw bytes of a file into UTF-8 text and a type code. ExtractText hands them to
 * ExtractDecoded, which tests in a fixed order for gzip (unpacked and fed back in), byte order
 * marks, RTF and binary data, and only then decodes plain text. Decoded text passes through
 * ExtractPlainOrMarkup, which strips markup or roff; RTF and binary data have their own paths. The
 * keepGoing callback can end the long loops early, and ExtractText asks it once more at the end.
 * PlainTextOf and IsPlainText apply the same leading-byte tests without extracting from markup,
 * RTF or gzip.
 */
#include "text_extraction.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "charset_detection.h"
#include "html_entities.h"
#include "roff_text.h"
#include "tokenizer.h"

namespace dtss {
namespace {

// Windows-1252 bytes 0x80 to 0x9F; the others equal their code points.
const uint16_t kCp1252High[32] = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,
    0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

// Five bytes of this range have no character in the table and give U+FFFD. Examples: 0x80 gives
// U+20AC, 0xE9 stays U+00E9.
uint32_t Cp1252(unsigned char c) {
  return (c >= 0x80 && c < 0xA0) ? kCp1252High[c - 0x80] : c;
}

std::string FromCp1252(const char* data, size_t size) {
  std::string out;
  // Bytes from 0x80 up grow to two or three bytes in UTF-8; the extra eighth leaves room for some
  // of them before the string must grow.
  out.reserve(size + size / 8);
  for (size_t i = 0; i < size; ++i) {
    AppendUtf8(Cp1252(static_cast<unsigned char>(data[i])), &out);
  }
  return out;
}

// Decodes from `start`, which callers set past the byte order mark. An odd last byte is dropped,
// and a surrogate without its partner becomes U+FFFD.
std::string FromUtf16(const std::string& bytes, size_t start, bool bigEndian) {
  std::string out;
  out.reserve(bytes.size() / 2);
  auto unit = [&](size_t i) -> uint32_t {
    unsigned char a = static_cast<unsigned char>(bytes[i]);
    unsigned char b = static_cast<unsigned char>(bytes[i + 1]);
    return bigEndian ? (a << 8 | b) : (b << 8 | a);
  };
  for (size_t i = start; i + 1 < bytes.size(); i += 2) {
    uint32_t cp = unit(i);
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 3 < bytes.size()) {
      uint32_t low = unit(i + 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        // For the pair D83D DE00 this is 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The extra step
        // of i passes over the second unit.
        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        i += 2;
      } else {
        // The second unit is not consumed here, so the next round decodes it as a character of its
        // own.
        cp = 0xFFFD;
      }
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    AppendUtf8(cp, &out);
  }
  return out;
}

// The UTF-8 text from `start` on, each byte that starts no valid sequence
// replaced by U+FFFD.
std::string SanitizeUtf8(const std::string& bytes, size_t start) {
  std::string out;
  out.reserve(bytes.size() - start);
  size_t pos = start;
  while (pos < bytes.size()) {
    size_t from = pos;
    uint32_t cp = DecodeUtf8(bytes.data(), bytes.size(), &pos);
    // DecodeUtf8 gives U+FFFD both for a bad byte and for a real U+FFFD in the text; only the real
    // one moves pos by three, and it is copied like other valid sequences.
    if (cp == 0xFFFD && pos - from != 3) {
      AppendUtf8(0xFFFD, &out);
    } else {
      out.append(bytes, from, pos - from);
    }
  }
  return out;
}

bool IsValidUtf8(const std::string& s, bool* ascii) {
  *ascii = true;
  size_t pos = 0;
  while (pos < s.size()) {
    // ASCII eight bytes at a time.
    for (uint64_t chunk; pos + 8 <= s.size(); pos += 8) {
      // memcpy because s.data() + pos need not be aligned for a 64-bit read.
      std::memcpy(&chunk, s.data() + pos, 8);
      // The mask picks the top bit of each of the eight bytes, so a nonzero result means that at
      // least one is not ASCII. The code below then steps over the ASCII bytes in front of it one
      // by one.
      if ((chunk & 0x8080808080808080u) != 0) break;
    }
    if (pos == s.size()) break;
    unsigned char c = static_cast<unsigned char>(s[pos]);
    if (c < 0x80) {
      ++pos;
      continue;
    }
    *ascii = false;
    size_t before = pos;
    uint32_t cp = DecodeUtf8(s.data(), s.size(), &pos);
    // A genuine U+FFFD takes three bytes; a bad byte takes one.
    if (cp == 0xFFFD && pos - before != 3) return false;
  }
  return true;
}

// A file is binary when its head holds NUL bytes or many control bytes.
bool LooksBinary(const std::string& bytes) {
  // Only the first 8192 bytes are judged, so the cost does not grow with the file and a NUL
  // further on goes unnoticed.
  size_t n = bytes.size() < 8192 ? bytes.size() : 8192;
  size_t control = 0;
  for (size_t i = 0; i < n; ++i) {
    unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c == 0) return true;
    if (c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f' &&
        c != 0x1A && c != 0x1B) {
      ++control;
    }
  }
  // More than a tenth must be control bytes: of 100 bytes, 10 still pass as text and 11 do not. An
  // empty file is not binary.
  return n > 0 && control * 10 > n;
}

// Collects the stretches of at least minRun printable bytes, each ended by a line break so that
// words of separate runs do not join. With minRun 4, "ab", NUL, "word", NUL yields just "word" and
// a line break.
std::string BinaryRuns(const std::string& bytes, uint32_t minRun) {
  if (minRun < 1) minRun = 1;
  if (minRun > 255) minRun = 255;
  std::string out;
  size_t runStart = 0, runLength = 0;
  auto flush = [&](size_t end) {
    if (runLength >= minRun) {
      out.append(FromCp1252(bytes.data() + runStart, end - runStart));
      out.push_back('\n');
    }
    runLength = 0;
  };
  for (size_t i = 0; i < bytes.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(bytes[i]);
    // Bytes 0x80 to 0x9F end a run, although Windows-1252 has characters there; line breaks end
    // one too.
    bool text = (c >= 0x20 && c < 0x7F) || c == '\t' || c >= 0xA0;
    if (text) {
      if (runLength == 0) runStart = i;
      ++runLength;
    } else {
      flush(i);
    }
  }
  // A run that reaches the end of the data has no byte after it to close it.
  flush(bytes.size());
  return out;
}

bool Gunzip(const std::string& bytes, size_t maxBytes, std::string* out, bool* cut,
            const std::function<bool()>& keepGoing) {
  z_stream z;
  std::memset(&z, 0, sizeof(z));
  // 15 is the largest window, and adding 32 lets zlib recognize a gzip or zlib header by itself.
  if (inflateInit2(&z, 15 + 32) != Z_OK) return false;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  z.avail_in = static_cast<uInt>(bytes.size());
  char buffer[65536];
  int rc = Z_OK;
  while (rc != Z_STREAM_END && out->size() < maxBytes) {
    z.next_out = reinterpret_cast<Bytef*>(buffer);
    z.avail_out = sizeof(buffer);
    rc = inflate(&z, Z_NO_FLUSH);
    if (rc != Z_OK && rc != Z_STREAM_END) break;
    out->append(buffer, sizeof(buffer) - z.avail_out);
    // Input used up with room left in the buffer means that nothing more can come. With a full
    // buffer zlib may still hold output, so the loop goes on.
    if (rc == Z_OK && z.avail_in == 0 && z.avail_out != 0) break;  // cut off
    // A stop returns false just as damage does, so the caller reports the file as not ok. The zlib
    // state has to be released on this way out too.
    if (keepGoing && !keepGoing()) {
      inflateEnd(&z);
      return false;
    }
  }
  inflateEnd(&z);
  *cut = rc != Z_STREAM_END && out->size() >= maxBytes;
  // Whole buffers are appended, so the text can pass the limit by less than one buffer: with a
  // limit of 100000, two full rounds give 131072 bytes, which are cut back here.
  if (out->size() > maxBytes) out->resize(maxBytes);
  // A stream cut short still yields what it held; only an unreadable start
  // counts as damage.
  return rc == Z_STREAM_END || !out->empty();
}

// Ignores ASCII case in the name only: `suffix` must be given in lower case, or it never matches.
bool HasSuffix(const std::string& name, const char* suffix) {
  size_t n = std::strlen(suffix);
  if (name.size() < n) return false;
  for (size_t i = 0; i < n; ++i) {
    char c = name[name.size() - n + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    if (c != suffix[i]) return false;
  }
  return true;
}

// Like HasSuffix, wants `word` in lower case. A text that ends before the word does is no match.
bool StartsNoCase(const std::string& s, size_t pos, const char* word) {
  size_t n = std::strlen(word);
  if (pos + n > s.size()) return false;
  for (size_t i = 0; i < n; ++i) {
    char c = s[pos + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    if (c != word[i]) return false;
  }
  return true;
}

// Some openings settle it whatever the file is called. Other tags count only together with a
// fitting name: "<b>x" is markup in page.htm but plain text in notes.txt.
bool LooksLikeMarkup(const std::string& text, const std::string& name) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' ||
                             text[i] == '\r' || text[i] == '\n')) {
    ++i;
  }
  if (StartsNoCase(text, i, "<?xml") || StartsNoCase(text, i, "<!doctype") ||
      StartsNoCase(text, i, "<html") || StartsNoCase(text, i, "<!--")) {
    return true;
  }
  bool hinted = HasSuffix(name, ".htm") || HasSuffix(name, ".html") ||
                HasSuffix(name, ".xml") || HasSuffix(name, ".xhtml") ||
                HasSuffix(name, ".svg");
  if (!hinted || i >= text.size() || text[i] != '<') return false;
  // A letter must follow, so a page.htm that starts with "< 5" stays plain text.
  return i + 1 < text.size() &&
         (std::isalpha(static_cast<unsigned char>(text[i + 1])) != 0);
}

bool IsAsciiAlnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// The sign of the entry's name against the key of `length` bytes.
int CompareEntityName(const char* entry, const char* key, size_t length) {
  // The key points into the file's text and has no NUL at its end, hence the length. entry[length]
  // is read only after that many bytes have matched, so it is at most the entry's own NUL.
  int c = std::strncmp(entry, key, length);
  if (c != 0) return c;
  // An entry that merely begins with the key sorts after it: "notin" against "not" gives 1.
  return entry[length] == '\0' ? 0 : 1;
}

// Binary search over the half-open range [low, high). It depends on kHtmlEntities being sorted by
// byte value, capitals before small letters, and it tells the case of names apart.
const HtmlEntity* FindEntity(const char* name, size_t length) {
  size_t low = 0, high = kHtmlEntitiesCount;
  while (low < high) {
    size_t mid = low + (high - low) / 2;
    int c = CompareEntityName(kHtmlEntities[mid].name, name, length);
    if (c == 0) return &kHtmlEntities[mid];
    if (c < 0) {
      low = mid + 1;
    } else {
      high = mid;
    }
  }
  return nullptr;
}

// Appends a character that a reference stands for. The soft hyphen is a
// hint for breaking a line, not a character of the word it stands in.
void AppendReferenced(uint32_t cp, std::string* out) {
  if (cp != 0xAD) AppendUtf8(cp, out);
}

// Decodes the character reference at text[pos] ('&') as a browser reads
// one in text: a number (`&#233;`, `&#xE9;`, the ';' optional; 128 to 159
// read as Windows-1252) or a name of the HTML table (the older names also
// without ';', the longest that fits). On success appends it and returns
// the position after it, else returns pos.
size_t DecodeEntity(const std::string& text, size_t pos, std::string* out) {
  size_t i = pos + 1;
  if (i < text.size() && text[i] == '#') {
    bool hex = i + 1 < text.size() && (text[i + 1] == 'x' || text[i + 1] == 'X');
    size_t digits = i + (hex ? 2 : 1);
    size_t j = digits;
    uint32_t cp = 0;
    while (j < text.size() &&
           (hex ? std::isxdigit(static_cast<unsigned char>(text[j])) != 0
                : (text[j] >= '0' && text[j] <= '9'))) {
      char c = text[j];
      // Setting bit 0x20 folds A-F onto a-f. For `&#xE9;`, E gives 14 and 9 gives 9, so cp becomes
      // 14 * 16 + 9 = 233.
      uint32_t v = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
      // Past the last code point cp stops growing, which keeps it from wrapping round to a valid
      // value, while the remaining digits are still consumed.
      if (cp <= 0x10FFFF) cp = cp * (hex ? 16 : 10) + v;
      ++j;
    }
    // Without a digit, as in `&#;`, this is no reference and the caller keeps the '&' as text.
    if (j == digits) return pos;
    if (j < text.size() && text[j] == ';') ++j;
    // `&#150;` is 0x96 and becomes the dash U+2013.
    if (cp >= 0x80 && cp < 0xA0) {
      cp = Cp1252(static_cast<unsigned char>(cp));
    } else if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      cp = 0xFFFD;
    }
    AppendReferenced(cp, out);
    return j;
  }
  size_t j = i;
  while (j < text.size() && j - i <= kHtmlEntityMaxName && IsAsciiAlnum(text[j])) ++j;
  if (j == i) return pos;
  const HtmlEntity* found = nullptr;
  size_t after = pos;
  if (j < text.size() && text[j] == ';') {
    found = FindEntity(text.data() + i, j - i);
    after = j + 1;
  }
  if (found == nullptr) {
    // An older name without its ';' (`&copy 2024`, `&amp` before a word).
    for (size_t k = j; k > i && found == nullptr; --k) {
      const HtmlEntity* e = FindEntity(text.data() + i, k - i);
      if (e != nullptr && e->withoutSemicolon) {
        found = e;
        after = k;
      }
    }
  }
  if (found == nullptr) return pos;
  AppendReferenced(found->first, out);
  // Some names stand for two characters; second is 0 for the others.
  if (found->second != 0) AppendReferenced(found->second, out);
  return after;
}

// Copies the text between tags, decodes references, and drops comments, scripts and styles. Each
// construct that starts with '<' leaves one space, so "a<br>b" becomes "a b" and not one word. An
// unclosed construct reaches to the end of the text.
std::string StripMarkup(const std::string& text,
                        const std::function<bool()>& keepGoing) {
  std::string out;
  out.reserve(text.size() / 2);
  size_t pos = 0;
  size_t nextCheck = 1 << 20;
  while (pos < text.size()) {
    // Asks about once per MiB, since a call for each character would be slow. On a stop the text
    // so far is returned, and ExtractText finds out by asking again.
    if (pos >= nextCheck) {
      nextCheck = pos + (1 << 20);
      if (keepGoing && !keepGoing()) return out;
    }
    char c = text[pos];
    if (c == '&') {
      size_t after = DecodeEntity(text, pos, &out);
      if (after == pos) {
        out.push_back('&');
        ++pos;
      } else {
        pos = after;
      }
      continue;
    }
    if (c != '<') {
      out.push_back(c);
      ++pos;
      continue;
    }
    if (text.compare(pos, 4, "<!--") == 0) {
      size_t end = text.find("-->", pos + 4);
      pos = end == std::string::npos ? text.size() : end + 3;
    } else if (text.compare(pos, 9, "<![CDATA[") == 0) {
      size_t end = text.find("]]>", pos + 9);
      size_t stop = end == std::string::npos ? text.size() : end;
      // CDATA is copied as it stands: an `&amp;` inside is not decoded and a '<' opens no tag.
      out.append(text, pos + 9, stop - pos - 9);
      pos = end == std::string::npos ? text.size() : end + 3;
    } else if (StartsNoCase(text, pos, "<script") ||
               StartsNoCase(text, pos, "<style")) {
      const char* close = StartsNoCase(text, pos, "<script") ? "</script"
                                                              : "</style";
      size_t end = pos + 1;
      // Moves from one '<' to the next until the closing tag is found, so tags inside a script's
      // strings are passed over with the rest.
      while (end < text.size() && !StartsNoCase(text, end, close)) {
        end = text.find('<', end + 1);
        if (end == std::string::npos) end = text.size();
      }
      size_t gt = text.find('>', end);
      pos = gt == std::string::npos ? text.size() : gt + 1;
    } else {
      // A tag: skip to its end, minding quoted attribute values.
      size_t i = pos + 1;
      // Holds the quote character that is open, or 0. In `<a title="x > y">` the first '>' is
      // inside quotes and does not end the tag.
      char quote = 0;
      while (i < text.size()) {
        char t = text[i];
        if (quote != 0) {
          if (t == quote) quote = 0;
        } else if (t == '"' || t == '\'') {
          quote = t;
        } else if (t == '>') {
          break;
        }
        ++i;
      }
      pos = i < text.size() ? i + 1 : text.size();
    }
    out.push_back(' ');
  }
  return out;
}

// RTF groups whose text is not part of the document.
bool IsHiddenDestination(const std::string& word) {
  static const char* const kHidden[] = {
      "fonttbl", "colortbl", "stylesheet", "info", "pict", "object",
      "themedata", "datastore", "latentstyles", "listtable",
      "listoverridetable", "rsidtbl", "generator", "xmlnstbl", "filetbl",
      "revtbl", "header", "footer", "fldinst", "bkmkstart", "bkmkend"};
  for (const char* h : kHidden) {
    if (word == h) return true;
  }
  return false;
}

// Walks the RTF once with a stack of group states. A new group copies the state of the one around
// it, so hiding a group hides all those inside it, and its closing brace brings the outer state
// back.
std::string StripRtf(const std::string& rtf,
                     const std::function<bool()>& keepGoing) {
  std::string out;
  out.reserve(rtf.size() / 2);
  // Per group: hidden, and the count of fallback characters after \uN.
  struct Group {
    bool hidden;
    int uc;
  };
  // The bottom entry is never popped, so groups.back() exists even with surplus closing braces.
  // One fallback character is RTF's default.
  std::vector<Group> groups{{false, 1}};
  int skipFallback = 0;
  bool groupStart = false;
  size_t pos = 0;
  size_t nextCheck = 1 << 20;
  auto emit = [&](uint32_t cp) {
    // Fallback characters are counted down even where the group is hidden.
    if (skipFallback > 0) {
      --skipFallback;
      return;
    }
    if (!groups.back().hidden) AppendUtf8(cp, &out);
  };
  while (pos < rtf.size()) {
    if (pos >= nextCheck) {
      nextCheck = pos + (1 << 20);
      if (keepGoing && !keepGoing()) return out;
    }
    char c = rtf[pos];
    if (c == '{') {
      if (groups.size() < 1000) groups.push_back(groups.back());
      groupStart = true;
      ++pos;
      continue;
    }
    if (c == '}') {
      if (groups.size() > 1) groups.pop_back();
      groupStart = false;
      // A closing brace also ends a fallback that is still owed, so it cannot eat text after the
      // group.
      skipFallback = 0;
      ++pos;
      continue;
    }
    // Line breaks in the source only lay out the RTF; those of the document come from words such
    // as \par.
    if (c == '\r' || c == '\n') {
      ++pos;
      continue;
    }
    if (c != '\\') {
      groupStart = false;
      emit(Cp1252(static_cast<unsigned char>(c)));
      ++pos;
      continue;
    }
    ++pos;
    if (pos >= rtf.size()) break;
    char n = rtf[pos];
    if (n == '\\' || n == '{' || n == '}') {
      emit(static_cast<unsigned char>(n));
      ++pos;
    } else if (n == '\'') {
      // pos is at the quote. In \'e9 the two digits give 0xE9, and three characters are passed;
      // without two hex digits only the quote is, and what follows is read as text.
      if (pos + 2 < rtf.size() && std::isxdigit(static_cast<unsigned char>(rtf[pos + 1])) &&
          std::isxdigit(static_cast<unsigned char>(rtf[pos + 2]))) {
        unsigned value = static_cast<unsigned>(
            std::strtoul(rtf.substr(pos + 1, 2).c_str(), nullptr, 16));
        emit(Cp1252(static_cast<unsigned char>(value)));
        pos += 3;
      } else {
        ++pos;
      }
    } else if (n == '*') {
      // As the first thing in a group, \* marks a destination that readers may ignore, so the
      // group is hidden whatever word follows.
      if (groupStart) groups.back().hidden = true;
      ++pos;
    } else if (n == '~') {
      emit(' ');
      ++pos;
    } else if (std::isalpha(static_cast<unsigned char>(n))) {
      size_t start = pos;
      while (pos < rtf.size() && std::isalpha(static_cast<unsigned char>(rtf[pos]))) ++pos;
      std::string word = rtf.substr(start, pos - start);
      bool haveNumber = false;
      long number = 0;
      size_t numStart = pos;
      if (pos < rtf.size() && (rtf[pos] == '-' || std::isdigit(static_cast<unsigned char>(rtf[pos])))) {
        ++pos;
        // Eleven characters, sign included, are enough for -2147483648; further digits are left as
        // text.
        while (pos < rtf.size() && pos - numStart < 11 &&
               std::isdigit(static_cast<unsigned char>(rtf[pos]))) {
          ++pos;
        }
        number = std::strtol(rtf.substr(numStart, pos - numStart).c_str(), nullptr, 10);
        haveNumber = true;
      }
      // One space after a control word only ends it. A second one is text.
      if (pos < rtf.size() && rtf[pos] == ' ') ++pos;
      // Only the first word of a group names its destination; the same word later on hides
      // nothing.
      if (groupStart && IsHiddenDestination(word)) groups.back().hidden = true;
      groupStart = false;
      if (word == "par" || word == "line" || word == "tab" || word == "cell" ||
          word == "row" || word == "sect" || word == "page") {
        emit(word == "tab" ? '\t' : '\n');
      } else if (word == "u" && haveNumber) {
        long v = number < 0 ? number + 65536 : number;
        emit(static_cast<uint32_t>(v > 0 && v < 0x110000 ? v : 0xFFFD));
        // Set after emit, or the character itself would be skipped as its own fallback.
        skipFallback = groups.back().uc;
      } else if (word == "uc" && haveNumber) {
        groups.back().uc = number >= 0 && number < 10 ? static_cast<int>(number) : 1;
      } else if (word == "bin" && haveNumber && number > 0) {
        // Raw bytes follow \bin and may hold braces or backslashes, so they must be jumped over
        // unread. Comparing with what is left keeps pos within the text.
        size_t skip = static_cast<size_t>(number);
        pos = skip > rtf.size() - pos ? rtf.size() : pos + skip;
      }
      continue;
    } else {
      ++pos;  // other control symbols carry no text
    }
    groupStart = false;
  }
  return out;
}

Extracted ExtractDecoded(const std::string& bytes, const std::string& name,
                         const ExtractOptions& options, int depth, std::string* owned);

// Last step for decoded text. Markup is tried before roff; roff keeps the type code of plain text,
// while markup replaces it.
Extracted ExtractPlainOrMarkup(std::string text, uint16_t plainType,
                               const std::string& name,
                               const ExtractOptions& options) {
  Extracted result;
  if (LooksLikeMarkup(text, name)) {
    result.typeCode = 208;
    result.text = StripMarkup(text, options.keepGoing);
  } else if (LooksLikeRoff(text, name)) {
    result.typeCode = plainType;
    result.text = RoffText(text, options.keepGoing);
  } else {
    result.typeCode = plainType;
    result.text = std::move(text);
  }
  return result;
}

// `owned`, when not null, is `bytes` itself, which the text may take over.
Extracted ExtractDecoded(const std::string& bytes, const std::string& name,
                         const ExtractOptions& options, int depth, std::string* owned) {
  const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
  size_t n = bytes.size();
  // Stops unpacking after two layers, which bounds the recursion; the content of the second layer
  // is then judged by the later tests even if it is gzip again.
  if (n >= 2 && b[0] == 0x1F && b[1] == 0x8B && depth < 2) {
    std::string inner;
    Extracted result;
    bool cut = false;
    if (!Gunzip(bytes, options.maxBytes, &inner, &cut, options.keepGoing)) {
      result.ok = false;
      return result;
    }
    std::string innerName = name;
    // "page.html.gz" becomes "page.html", so the name can still hint at markup.
    if (HasSuffix(innerName, ".gz")) innerName.resize(innerName.size() - 3);
    // `inner` is passed twice, as the bytes and as the string that may be moved from, which saves
    // copying plain text.
    result = ExtractDecoded(inner, innerName, options, depth + 1, &inner);
    result.truncated = result.truncated || cut;
    // The gzip code replaces the type found inside, except when the content was skipped as binary.
    if (!result.skipped) result.typeCode = 223;
    return result;
  }
  // The mark settles the encoding, so bad bytes are replaced one by one and do not send the whole
  // file to charset detection.
  if (n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
    return ExtractPlainOrMarkup(SanitizeUtf8(bytes, 3), 203, name, options);
  }
  // Has to come before LooksBinary: in UTF-16 each ASCII letter brings a NUL byte, which would
  // make the file binary.
  if (n >= 2 && ((b[0] == 0xFF && b[1] == 0xFE) || (b[0] == 0xFE && b[1] == 0xFF))) {
    return ExtractPlainOrMarkup(FromUtf16(bytes, 2, b[0] == 0xFE), 203, name,
                                options);
  }
  if (n >= 5 && std::memcmp(b, "{\\rtf", 5) == 0) {
    Extracted result;
    result.typeCode = 212;
    result.text = StripRtf(bytes, options.keepGoing);
    return result;
  }
  if (LooksBinary(bytes)) {
    Extracted result;
    if (options.skipBinary) {
      result.skipped = true;
      return result;
    }
    result.typeCode = 207;
    result.text = BinaryRuns(bytes, options.minTextRun);
    return result;
  }
  bool ascii = true;
  if (IsValidUtf8(bytes, &ascii)) {
    // The move empties `bytes`, so nothing after it may read them, nor b, which points into them.
    if (owned != nullptr) return ExtractPlainOrMarkup(std::move(*owned), 203, name, options);
    return ExtractPlainOrMarkup(bytes, 203, name, options);
  }
  std::string decoded;
  if (!DecodeDetectedCharset(bytes, &decoded)) {
    // The last resort cannot fail, since Cp1252 gives a character for each byte value.
    decoded = FromCp1252(bytes.data(), bytes.size());
  }
  return ExtractPlainOrMarkup(std::move(decoded), 202, name, options);
}

}  // namespace

// Only decodes: tags, RTF and roff stay in the text, and binary data is not turned away. Bad input
// gives replacement characters, not an error.
std::string PlainTextOf(const std::string& bytes) {
  const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
  size_t n = bytes.size();
  if (n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) return SanitizeUtf8(bytes, 3);
  if (n >= 2 && ((b[0] == 0xFF && b[1] == 0xFE) || (b[0] == 0xFE && b[1] == 0xFF))) {
    return FromUtf16(bytes, 2, b[0] == 0xFE);
  }
  bool ascii = true;
  if (IsValidUtf8(bytes, &ascii)) return bytes;
  std::string decoded;
  if (DecodeDetectedCharset(bytes, &decoded)) return decoded;
  return FromCp1252(bytes.data(), bytes.size());
}

// True when ExtractText would do no more than decode the charset. The bytes need not be valid
// UTF-8; a caller that wants text still has to decode them.
bool IsPlainText(const std::string& bytes, const std::string& name) {
  const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
  size_t n = bytes.size();
  if (n >= 2 && ((b[0] == 0x1F && b[1] == 0x8B) || (b[0] == 0xFF && b[1] == 0xFE) ||
                 (b[0] == 0xFE && b[1] == 0xFF))) {
    return false;
  }
  if (n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) return false;
  if (n >= 5 && std::memcmp(b, "{\\rtf", 5) == 0) return false;
  return !LooksBinary(bytes) && !LooksLikeMarkup(bytes, name) &&
         !LooksLikeRoff(bytes, name);
}

Extracted ExtractText(const std::string& bytes, const std::string& name,
                      const ExtractOptions& options) {
  Extracted result = ExtractDecoded(bytes, name, options, 0, nullptr);
  // The strippers return partial text on a stop without saying so. This last question turns such a
  // result into a failure, even if the stop came just after the work was done.
  if (result.ok && options.keepGoing && !options.keepGoing()) result.ok = false;
  return result;
}

Extracted ExtractText(std::string&& bytes, const std::string& name,
                      const ExtractOptions& options) {
  // `bytes` may be left moved-from, so the caller must not rely on its content afterwards.
  Extracted result = ExtractDecoded(bytes, name, options, 0, &bytes);
  if (result.ok && options.keepGoing && !options.keepGoing()) result.ok = false;
  return result;
}

}  // namespace dtss
