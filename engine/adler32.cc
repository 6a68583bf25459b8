#include "adler32.h"

#include <zlib.h>

#include <algorithm>

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#define DTSS_ADLER32_VECTOR 1
#endif

namespace dtss {
namespace {

constexpr uint32_t kModulus = 65521;

#ifdef DTSS_ADLER32_VECTOR
// Bytes summed between reductions, a whole number of 32-byte blocks: no
// 32-bit lane of the sums can overflow within one.
constexpr size_t kChunk = 5536;

__attribute__((target("ssse3"))) uint64_t LaneSum(__m128i v) {
  alignas(16) uint32_t lanes[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes), v);
  return uint64_t{lanes[0]} + lanes[1] + lanes[2] + lanes[3];
}

// Over a block of 32 bytes x[0..31] after sum a and b: a gains the bytes'
// sum, b gains 32 a plus the bytes weighted 32, 31, ..., 1. A chunk keeps
// per lane the bytes' sum so far (ones), the sums so far at each block's
// start (starts, weighted 32 at the end) and the weighted bytes (weighted).
__attribute__((target("ssse3"))) uint32_t Adler32Vector(const unsigned char* data,
                                                        size_t size) {
  const __m128i first_weights =
      _mm_setr_epi8(32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17);
  const __m128i second_weights =
      _mm_setr_epi8(16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1);
  const __m128i one_pairs = _mm_set1_epi16(1);
  const __m128i zero = _mm_setzero_si128();
  uint64_t a = 1, b = 0;
  while (size >= 32) {
    const size_t blocks = std::min(size, kChunk) / 32;
    __m128i ones = zero, starts = zero, weighted = zero;
    for (size_t k = 0; k < blocks; ++k) {
      const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data));
      const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16));
      starts = _mm_add_epi32(starts, ones);
      ones = _mm_add_epi32(ones, _mm_sad_epu8(low, zero));
      ones = _mm_add_epi32(ones, _mm_sad_epu8(high, zero));
      weighted = _mm_add_epi32(
          weighted, _mm_madd_epi16(_mm_maddubs_epi16(low, first_weights), one_pairs));
      weighted = _mm_add_epi32(
          weighted, _mm_madd_epi16(_mm_maddubs_epi16(high, second_weights), one_pairs));
      data += 32;
    }
    size -= blocks * 32;
    b += a * 32 * blocks + 32 * LaneSum(starts) + LaneSum(weighted);
    a += LaneSum(ones);
    a %= kModulus;
    b %= kModulus;
  }
  for (size_t i = 0; i < size; ++i) {
    a += data[i];
    b += a;
  }
  return static_cast<uint32_t>((b % kModulus) << 16 | (a % kModulus));
}

bool HasVectorUnit() {
  static const bool has = __builtin_cpu_supports("ssse3");
  return has;
}
#endif

}  // namespace

uint32_t Adler32(const unsigned char* data, size_t size) {
#ifdef DTSS_ADLER32_VECTOR
  if (HasVectorUnit()) return Adler32Vector(data, size);
#endif
  uLong sum = adler32(1L, nullptr, 0);
  while (size > 0) {
    const uInt step = static_cast<uInt>(std::min<size_t>(size, 1u << 30));
    sum = adler32(sum, data, step);
    data += step;
    size -= step;
  }
  return static_cast<uint32_t>(sum);
}

}  // namespace dtss
