// Global memory blocks. A fixed block's handle is its pointer, as on
// Windows; a movable block's handle is an odd number (heap pointers are
// never odd), so the two kinds share one table without clashing and a
// made-up or freed handle is found missing instead of followed.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_map>

#include "win32/errors.h"
#include "win32/memory.h"

namespace {

struct Block {
  void* data;  // null: a movable block of zero bytes, which never locks
  bool fixed;
  unsigned lock_count;
};

struct Table {
  std::mutex mutex;
  std::unordered_map<uintptr_t, Block> blocks;      // by handle
  std::unordered_map<uintptr_t, uintptr_t> owners;  // data pointer -> handle
  uintptr_t next_movable = 1;
};

// Leaked on purpose: blocks may be freed from other modules' destructors
// after this one's static objects would have gone.
Table& GetTable() {
  static Table* table = new Table;
  return *table;
}

Block* Find(Table& table, HGLOBAL handle) {
  auto found = table.blocks.find(reinterpret_cast<uintptr_t>(handle));
  return found == table.blocks.end() ? nullptr : &found->second;
}

}  // namespace

extern "C" {

W32_API HGLOBAL WINAPI GlobalAlloc(UINT flags, SIZE_T bytes) {
  const bool fixed = (flags & GMEM_MOVEABLE) == 0;
  void* data = nullptr;
  // No object may span more than half the address space; asking the heap
  // for more only invites its abort paths.
  if (bytes > static_cast<SIZE_T>(PTRDIFF_MAX)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // A fixed block needs an address of its own even when empty; an empty
  // movable block has none, so locking it gives null as on Windows.
  if (bytes > 0 || fixed) {
    data = (flags & GMEM_ZEROINIT) ? std::calloc(bytes ? bytes : 1, 1) : std::malloc(bytes ? bytes : 1);
    if (!data) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
  }
  Table& table = GetTable();
  std::lock_guard<std::mutex> lock(table.mutex);
  uintptr_t handle;
  if (fixed) {
    handle = reinterpret_cast<uintptr_t>(data);
  } else {
    handle = table.next_movable;
    table.next_movable += 2;
  }
  try {
    table.blocks.emplace(handle, Block{data, fixed, 0});
    if (data) table.owners.emplace(reinterpret_cast<uintptr_t>(data), handle);
  } catch (const std::bad_alloc&) {
    table.blocks.erase(handle);
    std::free(data);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  return reinterpret_cast<HGLOBAL>(handle);
}

W32_API LPVOID WINAPI GlobalLock(HGLOBAL handle) {
  Table& table = GetTable();
  std::lock_guard<std::mutex> lock(table.mutex);
  Block* block = Find(table, handle);
  if (!block) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (!block->data) {
    SetLastError(ERROR_DISCARDED);
    return nullptr;
  }
  // Fixed blocks keep a lock count of zero.
  if (!block->fixed) ++block->lock_count;
  return block->data;
}

W32_API BOOL WINAPI GlobalUnlock(HGLOBAL handle) {
  Table& table = GetTable();
  std::lock_guard<std::mutex> lock(table.mutex);
  Block* block = Find(table, handle);
  if (!block) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (block->fixed) return TRUE;
  if (block->lock_count == 0) {
    SetLastError(ERROR_NOT_LOCKED);
    return FALSE;
  }
  if (--block->lock_count > 0) return TRUE;
  SetLastError(NO_ERROR);
  return FALSE;
}

W32_API HGLOBAL WINAPI GlobalHandle(LPCVOID pointer) {
  Table& table = GetTable();
  std::lock_guard<std::mutex> lock(table.mutex);
  auto found = table.owners.find(reinterpret_cast<uintptr_t>(pointer));
  if (!pointer || found == table.owners.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return reinterpret_cast<HGLOBAL>(found->second);
}

W32_API HGLOBAL WINAPI GlobalFree(HGLOBAL handle) {
  void* data;
  {
    Table& table = GetTable();
    std::lock_guard<std::mutex> lock(table.mutex);
    Block* block = Find(table, handle);
    if (!block) {
      SetLastError(ERROR_INVALID_HANDLE);
      return handle;
    }
    data = block->data;
    if (data) table.owners.erase(reinterpret_cast<uintptr_t>(data));
    table.blocks.erase(reinterpret_cast<uintptr_t>(handle));
  }
  std::free(data);
  return nullptr;
}

}  // extern "C"
