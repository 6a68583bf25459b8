// Blocks of movable global memory handed to the engine (name lists, index
// folder lists): made zero-filled and locked, released through the pointer
// the engine was given. The caller owns each block; no state of their own.
#ifndef IDXLIB_CORE_LOCKED_BLOCK_H_
#define IDXLIB_CORE_LOCKED_BLOCK_H_

#include "win32/types.h"

namespace idxlib {

// A locked, zero-filled movable block of `bytes` bytes; null, with nothing
// left allocated, when it cannot be had.
char* NewLockedBlock(SIZE_T bytes);

// Unlocks and frees a block from NewLockedBlock. Null does nothing.
void FreeLockedBlock(const void* block);

}  // namespace idxlib

#endif  // IDXLIB_CORE_LOCKED_BLOCK_H_
