#include "crc32.h"

#include <zlib.h>

#include <algorithm>

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#define DTSS_CRC32_VECTOR 1
#endif

namespace dtss {
namespace {

uint32_t ZlibCrc32(uint32_t crc, const unsigned char* data, size_t size) {
  uLong sum = crc;
  while (size > 0) {
    const uInt step = static_cast<uInt>(std::min<size_t>(size, 1u << 30));
    sum = crc32(sum, data, step);
    data += step;
    size -= step;
  }
  return static_cast<uint32_t>(sum);
}

#ifdef DTSS_CRC32_VECTOR
// The CRC's register before the first byte is folded into the message's
// first four bytes, and a 16-byte block A followed by D bits more stands
// for the same CRC as the block A * x^D mod P put in the place of the next
// block: its first 8 bytes (the high powers of the reflected polynomial)
// times x^(D+32) mod P and its last 8 times x^(D-32) mod P, each constant
// reflected into 33 bits. What is left at the end, 16 bytes and the bytes
// after the last whole block, goes through zlib's CRC from a register of 0.
struct FoldConstants {
  uint64_t by128_first, by128_last, by512_first, by512_last;
};

// x^n mod P (P = 0x104C11DB7), reflected into 33 bits.
uint64_t ReflectedPowerOfX(int n) {
  uint64_t r = 1;
  for (int i = 0; i < n; ++i) {
    r <<= 1;
    if (r & (uint64_t{1} << 32)) r ^= 0x104C11DB7u;
  }
  uint64_t reflected = 0;
  for (int bit = 0; bit < 32; ++bit) {
    if (r & (uint64_t{1} << bit)) reflected |= uint64_t{1} << (31 - bit);
  }
  return reflected << 1;
}

const FoldConstants& Constants() {
  static const FoldConstants constants = {ReflectedPowerOfX(128 + 32), ReflectedPowerOfX(128 - 32),
                                          ReflectedPowerOfX(512 + 32), ReflectedPowerOfX(512 - 32)};
  return constants;
}

__attribute__((target("pclmul,sse2"))) inline __m128i Fold(__m128i block, __m128i constants,
                                                          __m128i next) {
  const __m128i first = _mm_clmulepi64_si128(block, constants, 0x00);
  const __m128i last = _mm_clmulepi64_si128(block, constants, 0x11);
  return _mm_xor_si128(_mm_xor_si128(first, last), next);
}

__attribute__((target("sse2"))) inline __m128i Load(const unsigned char* at) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

// At least 64 bytes.
__attribute__((target("pclmul,sse2"))) uint32_t Crc32Vector(uint32_t crc,
                                                            const unsigned char* data,
                                                            size_t size) {
  const FoldConstants& k = Constants();
  const __m128i by128 = _mm_set_epi64x(static_cast<long long>(k.by128_last),
                                       static_cast<long long>(k.by128_first));
  const __m128i by512 = _mm_set_epi64x(static_cast<long long>(k.by512_last),
                                       static_cast<long long>(k.by512_first));
  __m128i x0 = _mm_xor_si128(Load(data), _mm_cvtsi32_si128(static_cast<int>(~crc)));
  __m128i x1 = Load(data + 16), x2 = Load(data + 32), x3 = Load(data + 48);
  data += 64;
  size -= 64;
  for (; size >= 64; data += 64, size -= 64) {
    x0 = Fold(x0, by512, Load(data));
    x1 = Fold(x1, by512, Load(data + 16));
    x2 = Fold(x2, by512, Load(data + 32));
    x3 = Fold(x3, by512, Load(data + 48));
  }
  __m128i x = Fold(Fold(Fold(x0, by128, x1), by128, x2), by128, x3);
  for (; size >= 16; data += 16, size -= 16) x = Fold(x, by128, Load(data));
  alignas(16) unsigned char rest[16];
  _mm_store_si128(reinterpret_cast<__m128i*>(rest), x);
  return ZlibCrc32(ZlibCrc32(0xFFFFFFFFu, rest, sizeof rest), data, size);
}

bool HasCarryLessMultiply() {
  static const bool has = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse2");
  return has;
}
#endif

}  // namespace

uint32_t Crc32(uint32_t crc, const unsigned char* data, size_t size) {
#ifdef DTSS_CRC32_VECTOR
  if (size >= 64 && HasCarryLessMultiply()) return Crc32Vector(crc, data, size);
#endif
  return ZlibCrc32(crc, data, size);
}

}  // namespace dtss
