// The engine's Adler-32 gives zlib's value for every length and content,
// the sums' largest values (all bytes 0xFF) and runs over many reductions
// included.
#include "adler32.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <vector>

namespace {

uint32_t ZlibAdler32(const std::vector<unsigned char>& bytes) {
  return static_cast<uint32_t>(
      adler32(1L, bytes.data(), static_cast<uInt>(bytes.size())));
}

TEST(Adler32Test, AgreesWithZlib) {
  std::mt19937 pick(12345);
  std::vector<size_t> sizes;
  for (size_t n = 0; n <= 130; ++n) sizes.push_back(n);
  for (size_t n : {4088u, 5535u, 5536u, 5537u, 5552u, 11072u, 65536u, 300001u}) sizes.push_back(n);
  for (size_t size : sizes) {
    std::vector<unsigned char> random(size), full(size, 0xFF);
    for (unsigned char& c : random) c = static_cast<unsigned char>(pick());
    EXPECT_EQ(dtss::Adler32(random.data(), size), ZlibAdler32(random)) << size;
    EXPECT_EQ(dtss::Adler32(full.data(), size), ZlibAdler32(full)) << size << " bytes 0xFF";
  }
}

}  // namespace
