#include "handle_table.h"

#include <cstdint>
#include <mutex>
#include <new>
#include <unordered_map>
#include <utility>

namespace win32 {
namespace {

// Handle values start well above 0 and step by 4, as kernel handles do; -1
// (INVALID_HANDLE_VALUE) is never reached.
constexpr uintptr_t kFirstHandleValue = 0x1000;
constexpr uintptr_t kHandleStep = 4;

struct Table {
  std::mutex mutex;
  uintptr_t next = kFirstHandleValue;
  std::unordered_map<uintptr_t, std::shared_ptr<HandleObject>> objects;
};

// Never destroyed: handles may still be closed from other libraries'
// destructors at process exit.
Table& TheTable() {
  static Table* table = new Table;
  return *table;
}

}  // namespace

HANDLE RegisterHandle(std::shared_ptr<HandleObject> object) {
  if (!object) return nullptr;
  Table& table = TheTable();
  std::lock_guard<std::mutex> lock(table.mutex);
  uintptr_t value = table.next;
  try {
    table.objects.emplace(value, std::move(object));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  table.next += kHandleStep;
  return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<HandleObject> LookupHandle(HANDLE handle, HandleKind kind) {
  Table& table = TheTable();
  std::lock_guard<std::mutex> lock(table.mutex);
  auto it = table.objects.find(reinterpret_cast<uintptr_t>(handle));
  if (it == table.objects.end() || it->second->kind() != kind) return nullptr;
  return it->second;
}

std::shared_ptr<HandleObject> UnregisterHandle(HANDLE handle) {
  Table& table = TheTable();
  std::shared_ptr<HandleObject> object;
  std::lock_guard<std::mutex> lock(table.mutex);
  auto it = table.objects.find(reinterpret_cast<uintptr_t>(handle));
  if (it == table.objects.end()) return nullptr;
  object = std::move(it->second);
  table.objects.erase(it);
  return object;
}

}  // namespace win32
