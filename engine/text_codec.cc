/*
 * Packs texts in one of two stored forms and unpacks either without being told which. UnpackText
 * picks the decoder from the first four bytes; both decoders hold the recorded length against
 * kMaxUnpackedBytes before they size the output, and accept the result only if exactly that many
 * bytes came out. TextPacker writes the form it was made for: zlib through PackText, zstd through
 * a context that it creates on first use and frees in its destructor.
 */
#include "text_codec.h"

#include <zlib.h>
#include <zstd.h>

#include <cstdint>

namespace dtss {
namespace {

// Word streams are compressed on the reading threads of an index job, where
// the cost of a stronger level would exceed that of reading and tokenizing.
constexpr int kZstdLevel = 1;

bool IsZstdFrame(const unsigned char* b, size_t size) {
  // Putting the bytes together by hand keeps the test independent of the machine's byte order. The
  // top byte is widened first, since 0x80 or more shifted by 24 does not fit an int.
  return size >= 4 && (b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24) ==
                          ZSTD_MAGICNUMBER;
}

bool UnpackZstd(const unsigned char* b, size_t size, std::string* out) {
  unsigned long long n = ZSTD_getFrameContentSize(b, size);
  // A frame that does not record its length is refused as well; those of Pack do, because
  // ZSTD_compress2 is given the whole text at once.
  if (n == ZSTD_CONTENTSIZE_UNKNOWN || n == ZSTD_CONTENTSIZE_ERROR || n > kMaxUnpackedBytes) {
    return false;
  }
  out->resize(static_cast<size_t>(n));
  size_t got = ZSTD_decompress(n == 0 ? nullptr : &(*out)[0], static_cast<size_t>(n), b, size);
  return !ZSTD_isError(got) && got == n;
}

bool UnpackZlib(const unsigned char* b, size_t size, std::string* out) {
  if (size < 4) return false;
  uint32_t n = b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24;
  if (n > kMaxUnpackedBytes) return false;  // never trust a stored length blindly
  out->resize(n);
  if (n == 0) return true;
  // Goes in as the room in *out and comes back as the count of bytes written.
  uLongf length = n;
  int rc = uncompress(reinterpret_cast<Bytef*>(&(*out)[0]), &length, b + 4,
                      static_cast<uLong>(size - 4));
  return rc == Z_OK && length == n;
}

}  // namespace

TextForm WordStreamForm(int schemaVersion) {
  return schemaVersion >= 4 ? TextForm::kZstd : TextForm::kZlib;
}

bool PackText(const std::string& text, std::string* out, int level) {
  uLongf bound = compressBound(static_cast<uLong>(text.size()));
  out->resize(4 + bound);
  uint32_t n = static_cast<uint32_t>(text.size());
  for (int i = 0; i < 4; ++i) (*out)[i] = static_cast<char>(n >> (8 * i));
  int rc = compress2(reinterpret_cast<Bytef*>(&(*out)[4]), &bound,
                     reinterpret_cast<const Bytef*>(text.data()),
                     static_cast<uLong>(text.size()), level);
  if (rc != Z_OK) return false;
  // compress2 has lowered bound from the worst case to the real size.
  out->resize(4 + bound);
  return true;
}

TextPacker::TextPacker(TextForm form) : form_(form) {}

TextPacker::~TextPacker() { ZSTD_freeCCtx(zstd_); }

bool TextPacker::Pack(const std::string& text, std::string* packed) {
  if (form_ == TextForm::kZlib) return PackText(text, packed);
  if (zstd_ == nullptr) {
    zstd_ = ZSTD_createCCtx();
    if (zstd_ == nullptr) return false;
    // The frame's checksum lets a damaged text fail to decode, as the zlib
    // form's does.
    if (ZSTD_isError(ZSTD_CCtx_setParameter(zstd_, ZSTD_c_compressionLevel, kZstdLevel)) ||
        ZSTD_isError(ZSTD_CCtx_setParameter(zstd_, ZSTD_c_checksumFlag, 1))) {
      return false;
    }
  }
  packed->resize(ZSTD_compressBound(text.size()));
  size_t n = ZSTD_compress2(zstd_, &(*packed)[0], packed->size(), text.data(), text.size());
  if (ZSTD_isError(n)) return false;
  packed->resize(n);
  return true;
}

bool UnpackText(const void* data, size_t size, std::string* text) {
  const auto* b = static_cast<const unsigned char*>(data);
  if (b == nullptr) return false;
  return IsZstdFrame(b, size) ? UnpackZstd(b, size, text) : UnpackZlib(b, size, text);
}

}  // namespace dtss
