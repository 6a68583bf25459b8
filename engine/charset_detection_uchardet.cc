// The character-set detector of the builds that have the uchardet library;
// conversion through iconv.
#include <iconv.h>
#include <uchardet/uchardet.h>

#include <cerrno>
#include <cstring>

#include "charset_detection.h"
#include "tokenizer.h"

namespace dtss {
namespace {

// The detector reads this much of a file: enough to be sure, little enough
// that a large file costs no more than a small one.
constexpr size_t kSampleBytes = 256 * 1024;

// A single-byte guess needs this many bytes outside ASCII to be believed:
// a few accented letters of a Western text fit many code pages.
constexpr size_t kSureHighBytes = 16;

bool StartsWith(const std::string& s, const char* prefix) {
  return s.compare(0, std::strlen(prefix), prefix) == 0;
}

// Sets that read the bytes as Windows-1252 does, or in which ASCII does
// not stand for itself (the search without an index relies on it), are
// not taken.
bool Acceptable(const std::string& name) {
  if (name.empty() || name == "ASCII" || name == "WINDOWS-1252" ||
      name == "ISO-8859-1" || name == "UTF-8") {
    return false;
  }
  return !StartsWith(name, "UTF-") && !StartsWith(name, "X-ISO-10646") &&
         !StartsWith(name, "ISO-2022") && !StartsWith(name, "HZ");
}

// Bytes 0x80 to 0x9F are control characters in the ISO code pages and
// letters in their Windows twins: text that holds them is the Windows twin's
// (the detector tells the two apart by little else).
std::string WindowsTwin(const std::string& name, const std::string& bytes) {
  static const char* const kTwins[][2] = {{"ISO-8859-2", "WINDOWS-1250"},
                                          {"ISO-8859-7", "WINDOWS-1253"},
                                          {"ISO-8859-8", "WINDOWS-1255"},
                                          {"ISO-8859-9", "WINDOWS-1254"},
                                          {"ISO-8859-13", "WINDOWS-1257"}};
  for (const auto& twin : kTwins) {
    if (name != twin[0]) continue;
    for (char c : bytes) {
      unsigned char b = static_cast<unsigned char>(c);
      if (b >= 0x80 && b < 0xA0) return twin[1];
    }
  }
  return name;
}

bool Multibyte(const std::string& name) {
  return name == "SHIFT_JIS" || name == "EUC-JP" || name == "GB18030" ||
         name == "BIG5" || name == "EUC-KR" || name == "EUC-TW" ||
         name == "UHC" || name == "CP949";
}

size_t HighBytes(const std::string& bytes, size_t limit) {
  size_t n = bytes.size() < limit ? bytes.size() : limit;
  size_t count = 0;
  for (size_t i = 0; i < n; ++i) count += static_cast<unsigned char>(bytes[i]) >= 0x80;
  return count;
}

// Converts the whole of bytes; false when more than one byte in fifty
// outside ASCII fails to convert (the guess was wrong).
bool Convert(const std::string& bytes, const std::string& charset, std::string* out) {
  iconv_t cd = iconv_open("UTF-8", charset.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  out->clear();
  out->reserve(bytes.size() + bytes.size() / 2);
  char buffer[16384];
  char* in = const_cast<char*>(bytes.data());
  size_t inLeft = bytes.size();
  size_t bad = 0;
  while (inLeft > 0) {
    char* to = buffer;
    size_t toLeft = sizeof(buffer);
    size_t rc = iconv(cd, &in, &inLeft, &to, &toLeft);
    out->append(buffer, static_cast<size_t>(to - buffer));
    if (rc != static_cast<size_t>(-1)) continue;
    if (errno == E2BIG) continue;
    // EILSEQ or EINVAL (cut short at the end): one byte becomes U+FFFD.
    AppendUtf8(0xFFFD, out);
    ++bad;
    ++in;
    --inLeft;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  iconv_close(cd);
  return bad * 50 <= HighBytes(bytes, bytes.size());
}

}  // namespace

std::string DetectCharsetName(const std::string& bytes) {
  uchardet_t detector = uchardet_new();
  if (detector == nullptr) return std::string();
  size_t n = bytes.size() < kSampleBytes ? bytes.size() : kSampleBytes;
  std::string name;
  if (uchardet_handle_data(detector, bytes.data(), n) == 0) {
    uchardet_data_end(detector);
    const char* found = uchardet_get_charset(detector);
    if (found != nullptr) name = found;
  }
  uchardet_delete(detector);
  for (char& c : name) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  return name;
}

bool DecodeDetectedCharset(const std::string& bytes, std::string* utf8) {
  std::string name = WindowsTwin(DetectCharsetName(bytes), bytes);
  if (!Acceptable(name)) return false;
  if (!Multibyte(name) && HighBytes(bytes, kSampleBytes) < kSureHighBytes) return false;
  return Convert(bytes, name, utf8);
}

}  // namespace dtss
