// The CRC-32 of a run of bytes, continuing from `crc`, the value zlib's
// crc32(crc, data, size) gives, computed with the processor's carry-less
// multiply where it has one (x86 with PCLMULQDQ): every page the index
// reads is tested against it, so its cost falls on every search.
// Thread-safe, no state.
#ifndef ENGINE_CRC32_H_
#define ENGINE_CRC32_H_

#include <cstddef>
#include <cstdint>

namespace dtss {

uint32_t Crc32(uint32_t crc, const unsigned char* data, size_t size);

}  // namespace dtss

#endif  // ENGINE_CRC32_H_
