// Global memory blocks: zero fill, lock counts, the pointer-to-handle round
// trip, and handles that are not blocks.

#include <cstdint>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "win32/errors.h"
#include "win32/memory.h"

namespace {

TEST(GlobalMemory, MovableBlockRoundTrip) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 4096);
  ASSERT_NE(block, nullptr);
  unsigned char* data = static_cast<unsigned char*>(GlobalLock(block));
  ASSERT_NE(data, nullptr);
  EXPECT_NE(static_cast<void*>(data), block);  // a movable handle is no pointer
  for (int i = 0; i < 4096; ++i) ASSERT_EQ(data[i], 0) << i;
  std::memset(data, 0xAB, 4096);

  EXPECT_EQ(GlobalLock(block), data);  // second lock: count 2
  EXPECT_EQ(GlobalHandle(data), block);
  EXPECT_TRUE(GlobalUnlock(block));  // still locked once
  SetLastError(ERROR_GEN_FAILURE);
  EXPECT_FALSE(GlobalUnlock(block));  // now unlocked
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(NO_ERROR));
  EXPECT_FALSE(GlobalUnlock(block));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_LOCKED));

  EXPECT_EQ(GlobalFree(block), nullptr);
  // The freed handle and its old pointer are no longer known.
  EXPECT_EQ(GlobalLock(block), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(GlobalHandle(data), nullptr);
  EXPECT_EQ(GlobalFree(block), block);
}

TEST(GlobalMemory, FixedBlockIsItsPointer) {
  HGLOBAL block = GlobalAlloc(GPTR, 64);
  ASSERT_NE(block, nullptr);
  void* data = GlobalLock(block);
  EXPECT_EQ(data, block);
  EXPECT_EQ(std::memcmp(data, std::string(64, '\0').data(), 64), 0);
  EXPECT_EQ(GlobalHandle(data), block);
  EXPECT_TRUE(GlobalUnlock(block));  // fixed blocks have no lock count
  EXPECT_EQ(GlobalFree(block), nullptr);
}

TEST(GlobalMemory, ZeroBytes) {
  HGLOBAL movable = GlobalAlloc(GMEM_MOVEABLE, 0);
  ASSERT_NE(movable, nullptr);
  EXPECT_EQ(GlobalLock(movable), nullptr);  // an empty movable block has no memory
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISCARDED));
  EXPECT_EQ(GlobalFree(movable), nullptr);

  HGLOBAL fixed = GlobalAlloc(GMEM_FIXED, 0);
  ASSERT_NE(fixed, nullptr);
  EXPECT_EQ(GlobalFree(fixed), nullptr);
}

TEST(GlobalMemory, HandlesThatAreNotBlocks) {
  int on_stack = 0;
  HGLOBAL block = GlobalAlloc(GHND, 16);
  ASSERT_NE(block, nullptr);
  char* inside = static_cast<char*>(GlobalLock(block)) + 1;
  HGLOBAL garbage[] = {nullptr, reinterpret_cast<HGLOBAL>(0x2), reinterpret_cast<HGLOBAL>(~uintptr_t{0}),
                       &on_stack, inside};
  for (HGLOBAL handle : garbage) {
    EXPECT_EQ(GlobalLock(handle), nullptr) << handle;
    EXPECT_FALSE(GlobalUnlock(handle)) << handle;
    EXPECT_EQ(GlobalFree(handle), handle) << handle;
    EXPECT_EQ(GlobalHandle(handle), nullptr) << handle;
  }
  EXPECT_EQ(GlobalFree(block), nullptr);
}

TEST(GlobalMemory, HugeRequestFailsCleanly) {
  EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, ~SIZE_T{0}), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
}

}  // namespace
