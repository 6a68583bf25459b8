// The Adler-32 checksum of a run of bytes, the value zlib's
// adler32(1, data, size) gives, computed with the processor's vector unit
// where it has one (x86 with SSSE3): every page the index reads is tested
// against it, so its cost falls on every search. Thread-safe, no state.
#ifndef ENGINE_ADLER32_H_
#define ENGINE_ADLER32_H_

#include <cstddef>
#include <cstdint>

namespace dtss {

uint32_t Adler32(const unsigned char* data, size_t size);

}  // namespace dtss

#endif  // ENGINE_ADLER32_H_
