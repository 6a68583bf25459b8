// The registry functions over RegistryStore. An HKEY given to a caller is a
// number that names an entry of this process's table of open keys, never a
// pointer, so a closed, stale or made-up HKEY is refused, not followed.

#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "registry_store.h"
#include "win32/errors.h"
#include "win32/registry.h"

namespace win32 {
namespace {

struct OpenKeyEntry {
  std::shared_ptr<RegistryStore> store;
  RegistryKeyId id = 0;
};

class KeyTable {
 public:
  // Adds an entry and returns its handle.
  HKEY Add(const OpenKeyEntry& entry) {
    std::lock_guard<std::mutex> lock(mutex_);
    uintptr_t handle = next_handle_;
    next_handle_ += kHandleStep;
    entries_[handle] = entry;
    return reinterpret_cast<HKEY>(handle);
  }

  bool Find(HKEY key, OpenKeyEntry* entry) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = entries_.find(reinterpret_cast<uintptr_t>(key));
    if (found == entries_.end()) return false;
    *entry = found->second;
    return true;
  }

  void Replace(HKEY key, const OpenKeyEntry& entry) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = entries_.find(reinterpret_cast<uintptr_t>(key));
    if (found != entries_.end()) found->second = entry;
  }

  bool Remove(HKEY key) {
    std::lock_guard<std::mutex> lock(mutex_);
    return entries_.erase(reinterpret_cast<uintptr_t>(key)) != 0;
  }

 private:
  // Handles count up from far above null and small integers and are never
  // reused, so an HKEY kept after RegCloseKey never names a later key.
  static constexpr uintptr_t kFirstHandle = 0x10000;
  static constexpr uintptr_t kHandleStep = 8;

  std::mutex mutex_;
  uintptr_t next_handle_ = kFirstHandle;
  std::unordered_map<uintptr_t, OpenKeyEntry> entries_;
};

KeyTable& Table() {
  // Never destroyed, so keys closed from static destructors still work.
  static KeyTable* table = new KeyTable;
  return *table;
}

bool PredefinedRoot(HKEY key, RegistryKeyId* id) {
  if (key == HKEY_LOCAL_MACHINE) {
    *id = kLocalMachineId;
  } else if (key == HKEY_CURRENT_USER) {
    *id = kCurrentUserId;
  } else if (key == HKEY_CLASSES_ROOT) {
    *id = kClassesRootId;
  } else {
    return false;
  }
  return true;
}

// The store and key that `key` names. A predefined key reads the environment
// now, so every use of one reaches the store named at that moment; an open
// key keeps the store it was opened in.
LSTATUS Resolve(HKEY key, OpenKeyEntry* entry) {
  LSTATUS status = ERROR_SUCCESS;
  if (PredefinedRoot(key, &entry->id)) {
    entry->store = RegistryStore::Open(RegistryStore::DefaultPath(), &status);
    return status;
  }
  if (!Table().Find(key, entry)) return ERROR_INVALID_HANDLE;
  if (!entry->store->OwnedByThisProcess()) {
    // A key inherited across fork goes on in the child with its own
    // connection to the same store.
    entry->store = RegistryStore::Open(entry->store->path(), &status);
    if (status != ERROR_SUCCESS) return status;
    Table().Replace(key, *entry);
  }
  return ERROR_SUCCESS;
}

// Runs a registry call; no exception leaves the C interface.
template <typename Call>
LSTATUS Guarded(Call call) {
  try {
    return call();
  } catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  } catch (...) {
    return ERROR_REGISTRY_IO_FAILED;
  }
}

LSTATUS OpenOrCreate(HKEY key, const char* sub_key, bool create, PHKEY result,
                     LPDWORD disposition) {
  if (result == nullptr) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  OpenKeyEntry parent;
  LSTATUS status = Resolve(key, &parent);
  if (status != ERROR_SUCCESS) return status;
  OpenKeyEntry opened;
  opened.store = parent.store;
  bool created = false;
  status = create ? parent.store->CreateKey(parent.id, sub_key, &opened.id, &created)
                  : parent.store->OpenKey(parent.id, sub_key, &opened.id);
  if (status != ERROR_SUCCESS) return status;
  *result = Table().Add(opened);
  if (disposition != nullptr) {
    *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  }
  return ERROR_SUCCESS;
}

}  // namespace
}  // namespace win32

using win32::Guarded;
using win32::OpenKeyEntry;
using win32::Resolve;

extern "C" {

W32_API LSTATUS WINAPI RegCreateKeyExA(HKEY key, LPCSTR sub_key, DWORD /*reserved*/,
                                       LPSTR /*key_class*/, DWORD /*options*/, REGSAM /*desired*/,
                                       LPSECURITY_ATTRIBUTES /*security*/, PHKEY result,
                                       LPDWORD disposition) {
  return Guarded([&] { return win32::OpenOrCreate(key, sub_key, true, result, disposition); });
}

W32_API LSTATUS WINAPI RegOpenKeyExA(HKEY key, LPCSTR sub_key, DWORD /*options*/,
                                     REGSAM /*desired*/, PHKEY result) {
  return Guarded([&] { return win32::OpenOrCreate(key, sub_key, false, result, nullptr); });
}

W32_API LSTATUS WINAPI RegCloseKey(HKEY key) {
  return Guarded([&]() -> LSTATUS {
    win32::RegistryKeyId root;
    if (win32::PredefinedRoot(key, &root)) return ERROR_SUCCESS;
    return win32::Table().Remove(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
  });
}

W32_API LSTATUS WINAPI RegQueryValueExA(HKEY key, LPCSTR name, LPDWORD /*reserved*/, LPDWORD type,
                                        LPBYTE data, LPDWORD data_size) {
  return Guarded([&]() -> LSTATUS {
    if (data != nullptr && data_size == nullptr) return ERROR_INVALID_PARAMETER;
    OpenKeyEntry entry;
    LSTATUS status = Resolve(key, &entry);
    if (status != ERROR_SUCCESS) return status;
    return entry.store->ReadValue(entry.id, name, type, data, data_size);
  });
}

W32_API LSTATUS WINAPI RegSetValueExA(HKEY key, LPCSTR name, DWORD /*reserved*/, DWORD type,
                                      const BYTE* data, DWORD data_size) {
  return Guarded([&]() -> LSTATUS {
    if (data == nullptr && data_size != 0) return ERROR_INVALID_PARAMETER;
    OpenKeyEntry entry;
    LSTATUS status = Resolve(key, &entry);
    if (status != ERROR_SUCCESS) return status;
    return entry.store->SetValue(entry.id, name, type, data, data_size);
  });
}

W32_API LSTATUS WINAPI RegDeleteValueA(HKEY key, LPCSTR name) {
  return Guarded([&]() -> LSTATUS {
    OpenKeyEntry entry;
    LSTATUS status = Resolve(key, &entry);
    if (status != ERROR_SUCCESS) return status;
    return entry.store->DeleteValue(entry.id, name);
  });
}

W32_API LSTATUS WINAPI RegEnumKeyA(HKEY key, DWORD index, LPSTR name, DWORD name_size) {
  return Guarded([&]() -> LSTATUS {
    if (name == nullptr) return ERROR_INVALID_PARAMETER;
    OpenKeyEntry entry;
    LSTATUS status = Resolve(key, &entry);
    if (status != ERROR_SUCCESS) return status;
    std::string found;
    status = entry.store->EnumKey(entry.id, index, &found);
    if (status != ERROR_SUCCESS) return status;
    if (found.size() >= name_size) return ERROR_MORE_DATA;
    std::memcpy(name, found.c_str(), found.size() + 1);
    return ERROR_SUCCESS;
  });
}

W32_API LSTATUS WINAPI RegDeleteKeyA(HKEY key, LPCSTR sub_key) {
  return Guarded([&]() -> LSTATUS {
    if (sub_key == nullptr) return ERROR_INVALID_PARAMETER;
    OpenKeyEntry entry;
    LSTATUS status = Resolve(key, &entry);
    if (status != ERROR_SUCCESS) return status;
    return entry.store->DeleteKey(entry.id, sub_key);
  });
}

W32_API LSTATUS WINAPI W32_RegSetKeyValuesA(HKEY key, LPCSTR sub_key, const W32_REGVALUEA* values,
                                            DWORD count) {
  return Guarded([&]() -> LSTATUS {
    if (values == nullptr && count != 0) return ERROR_INVALID_PARAMETER;
    std::vector<win32::RegistryStore::Value> stored;
    stored.reserve(count);
    for (DWORD i = 0; i < count; ++i) {
      if (values[i].data == nullptr && values[i].size != 0) return ERROR_INVALID_PARAMETER;
      stored.push_back({values[i].name, values[i].type, values[i].data, values[i].size});
    }
    OpenKeyEntry entry;
    LSTATUS status = Resolve(key, &entry);
    if (status != ERROR_SUCCESS) return status;
    return entry.store->SetKeyValues(entry.id, sub_key, stored.data(), stored.size());
  });
}

W32_API void WINAPI W32_RegBeginReads(void) {
  try {
    LSTATUS status = ERROR_SUCCESS;
    std::shared_ptr<win32::RegistryStore> store =
        win32::RegistryStore::Open(win32::RegistryStore::DefaultPath(), &status);
    if (store) store->BeginReads();
  } catch (...) {
    // Without the burst every read takes its own transaction, as always.
  }
}

W32_API void WINAPI W32_RegEndReads(void) {
  try {
    win32::RegistryStore::EndReadsOfThisThread();
  } catch (...) {
  }
}

}  // extern "C"
