// The engine's CRC-32 gives zlib's value for every length, content and
// starting value.
#include "crc32.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <vector>

namespace {

TEST(Crc32Test, AgreesWithZlib) {
  std::mt19937 pick(54321);
  std::vector<size_t> sizes;
  for (size_t n = 0; n <= 200; ++n) sizes.push_back(n);
  for (size_t n : {4088u, 4096u, 65543u, 300001u}) sizes.push_back(n);
  for (size_t size : sizes) {
    // Never a null pointer, which zlib's crc32 takes for a reset.
    std::vector<unsigned char> bytes(size + 1);
    for (unsigned char& c : bytes) c = static_cast<unsigned char>(pick());
    for (uint32_t start : {0u, 0xFFFFFFFFu, static_cast<uint32_t>(pick())}) {
      const uint32_t zlib = static_cast<uint32_t>(
          crc32(start, bytes.data(), static_cast<uInt>(size)));
      EXPECT_EQ(dtss::Crc32(start, bytes.data(), size), zlib) << size << " from " << start;
    }
  }
}

}  // namespace
