// The stored form of compressed texts: the word stream kept for each file
// (table texts) and the chunks of the word list. Two forms exist:
//  - zlib: 4 bytes of uncompressed length (little-endian), then a zlib
//    stream. Word-list chunks of indexes of schema versions 1 and 2, and
//    word streams of indexes of versions 1 to 3.
//  - zstd: one zstd frame that records its uncompressed length and a
//    checksum of it. Word streams of indexes of schema version 4 on.
// UnpackText tells the two apart by the zstd frame's first four bytes,
// which no stored text of the zlib form can begin with: as a length they
// would be far past the largest one ever stored.
#ifndef ENGINE_TEXT_CODEC_H_
#define ENGINE_TEXT_CODEC_H_

#include <cstddef>
#include <string>

struct ZSTD_CCtx_s;

namespace dtss {

enum class TextForm { kZlib, kZstd };

// The form of word streams in an index of this schema version.
TextForm WordStreamForm(int schemaVersion);

// The most a stored text decodes to; anything longer counts as damaged.
constexpr size_t kMaxUnpackedBytes = 64u << 20;

// Compresses in the zlib form at a zlib level; false when memory runs out.
bool PackText(const std::string& text, std::string* packed, int level = 6);

// Compresses word streams in one form, keeping its working memory from one
// text to the next. One per thread.
class TextPacker {
 public:
  explicit TextPacker(TextForm form);
  ~TextPacker();
  TextPacker(const TextPacker&) = delete;
  TextPacker& operator=(const TextPacker&) = delete;

  // False when memory runs out.
  bool Pack(const std::string& text, std::string* packed);

 private:
  TextForm form_;
  ::ZSTD_CCtx_s* zstd_ = nullptr;
};

// Decodes a stored text of either form into *text; false when it does not
// decode or is longer than kMaxUnpackedBytes.
bool UnpackText(const void* data, size_t size, std::string* text);

}  // namespace dtss

#endif  // ENGINE_TEXT_CODEC_H_
