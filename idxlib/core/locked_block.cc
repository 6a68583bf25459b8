/*
 * Callers hold only the locked pointer; the handle is recovered from it on release.
 */
#include "core/locked_block.h"

#include "win32/memory.h"

namespace idxlib {

char* NewLockedBlock(SIZE_T bytes) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
  if (block == nullptr) return nullptr;
  auto* data = static_cast<char*>(GlobalLock(block));
  // Without a pointer, no later FreeLockedBlock could reach the block.
  if (data == nullptr) GlobalFree(block);
  return data;
}

void FreeLockedBlock(const void* block) {
  if (block == nullptr) return;
  HGLOBAL handle = GlobalHandle(block);
  if (handle == nullptr) return;
  GlobalUnlock(handle);
  GlobalFree(handle);
}

}  // namespace idxlib
