// Run-time modules on the dynamic linker. An HMODULE is the linker's
// handle. The linker does not check handles, and a stale or made-up one
// would crash it, so every handle this layer gives out is entered in a
// table with the name the linker knows the module by; a handle is used only
// after the linker, asked by that name without loading (RTLD_NOLOAD), gives
// the same handle back.

#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <string>

#include "win32/errors.h"
#include "win32/modules.h"

namespace {

struct ModuleEntry {
  std::string linker_name;  // l_name; empty for the program itself
  std::string path;         // absolute path of the module's file
  unsigned loads = 0;       // LoadLibraryA references not yet freed
};

struct ModuleTable {
  std::mutex mutex;
  std::map<void*, ModuleEntry> modules;
};

// Leaked on purpose: modules are freed from other modules' destructors.
ModuleTable& GetTable() {
  static ModuleTable* table = new ModuleTable;
  return *table;
}

std::string ProgramPath() {
  char path[PATH_MAX];
  ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return std::string();
  return std::string(path, static_cast<size_t>(length));
}

std::string Absolute(const std::string& path) {
  if (path.empty() || path[0] == '/') return path;
  char folder[PATH_MAX];
  if (!getcwd(folder, sizeof folder)) return path;
  std::string result = folder;
  if (path.compare(0, 2, "./") == 0) return result + path.substr(1);
  return result + "/" + path;
}

std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return std::string();
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

bool EndsWithNoCase(const std::string& text, const char* suffix) {
  size_t length = std::strlen(suffix);
  if (text.size() < length) return false;
  for (size_t i = 0; i < length; ++i) {
    if (std::tolower(static_cast<unsigned char>(text[text.size() - length + i])) != suffix[i]) {
      return false;
    }
  }
  return true;
}

// "dtsdll.dll" and "dtsdll" are the platform's "libdtsdll.so". A path, or a
// name that is already a shared object's ("libm.so", "libm.so.6"), is kept.
std::string PlatformName(const std::string& name) {
  if (name.find('/') != std::string::npos || EndsWithNoCase(name, ".so") ||
      name.find(".so.") != std::string::npos) {
    return name;
  }
  std::string stem = EndsWithNoCase(name, ".dll") ? name.substr(0, name.size() - 4) : name;
  return "lib" + stem + ".so";
}

bool IsFile(const std::string& path) {
  struct stat status;
  return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

void* OpenFile(const std::string& path) {
  return IsFile(path) ? dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL) : nullptr;
}

// The search of the dynamic linker, with the folder of the module that asks
// put where Windows puts the folder of the program: LD_LIBRARY_PATH first,
// then that folder, then the linker's own search (run paths, its cache,
// the system folders).
void* Search(const std::string& name, const void* caller) {
  if (name.find('/') != std::string::npos) return dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (const char* list = std::getenv("LD_LIBRARY_PATH")) {
    const char* entry = list;
    for (;;) {
      size_t length = std::strcspn(entry, ":;");
      // An empty entry is the current folder, as for the linker.
      std::string folder = length ? std::string(entry, length) : std::string(".");
      if (void* handle = OpenFile(folder + "/" + name)) return handle;
      if (entry[length] == '\0') break;
      entry += length + 1;
    }
  }
  Dl_info info;
  link_map* map = nullptr;
  if (caller && dladdr1(caller, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) && map) {
    std::string file = map->l_name[0] ? Absolute(map->l_name) : ProgramPath();
    std::string folder = FolderOf(file);
    if (!folder.empty()) {
      if (void* handle = OpenFile(folder + "/" + name)) return handle;
    }
  }
  return dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
}

// The name by which the linker knows a live handle's module.
std::string LinkerName(void* handle) {
  link_map* map = nullptr;
  if (dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || !map) return std::string();
  return map->l_name;
}

// Enters a live handle. The linker is never called with the table's mutex
// held: module constructors, which run under the linker's lock, call into
// this table too.
void Enter(void* handle, unsigned added_loads) {
  const std::string linker_name = LinkerName(handle);
  const std::string path = linker_name.empty() ? ProgramPath() : Absolute(linker_name);
  ModuleTable& table = GetTable();
  std::lock_guard<std::mutex> lock(table.mutex);
  ModuleEntry& entry = table.modules[handle];
  if (entry.linker_name != linker_name || entry.path.empty()) {
    // A new module, or the linker reused the handle of one that went.
    entry.linker_name = linker_name;
    entry.path = path;
    entry.loads = 0;
  }
  entry.loads += added_loads;
}

// Whether `handle` still names a loaded module; its entry's copy in *entry.
bool Validate(HMODULE handle, ModuleEntry* entry) {
  ModuleTable& table = GetTable();
  {
    std::lock_guard<std::mutex> lock(table.mutex);
    auto found = table.modules.find(handle);
    if (found == table.modules.end()) return false;
    *entry = found->second;
  }
  const std::string& name = entry->linker_name;
  void* current = dlopen(name.empty() ? nullptr : name.c_str(), RTLD_LAZY | RTLD_NOLOAD);
  if (current) dlclose(current);
  std::lock_guard<std::mutex> lock(table.mutex);
  auto found = table.modules.find(handle);
  if (found == table.modules.end()) return false;
  if (current != static_cast<void*>(handle)) {
    table.modules.erase(found);
    return false;
  }
  *entry = found->second;
  return true;
}

}  // namespace

extern "C" {

W32_API __attribute__((noinline)) HMODULE WINAPI LoadLibraryA(LPCSTR name) {
  const void* caller = __builtin_return_address(0);
  if (!name || !*name) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  try {
    void* handle = Search(PlatformName(name), caller);
    if (!handle) {
      SetLastError(ERROR_MOD_NOT_FOUND);
      return nullptr;
    }
    Enter(handle, 1);
    return static_cast<HMODULE>(handle);
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

W32_API FARPROC WINAPI GetProcAddress(HMODULE module, LPCSTR name) {
  // Exports are found by name; there are no ordinals here.
  if (!name || IS_INTRESOURCE(name)) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  try {
    ModuleEntry entry;
    if (!module || !Validate(module, &entry)) {
      SetLastError(ERROR_INVALID_HANDLE);
      return nullptr;
    }
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // The linker also searches the module's dependencies; a Windows module
  // exports only its own functions.
  void* symbol = dlsym(module, name);
  Dl_info info;
  link_map* owner = nullptr;
  link_map* own = nullptr;
  if (symbol && (!dladdr1(symbol, &info, reinterpret_cast<void**>(&owner), RTLD_DL_LINKMAP) ||
                 dlinfo(module, RTLD_DI_LINKMAP, &own) != 0 || owner != own)) {
    symbol = nullptr;
  }
  if (!symbol) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  return reinterpret_cast<FARPROC>(symbol);
}

// Only references that LoadLibraryA made are given back: freeing a handle
// that W32_ModuleFromAddress found would unload a module that its loader
// still uses.
W32_API BOOL WINAPI FreeLibrary(HMODULE module) {
  try {
    ModuleEntry entry;
    if (!module || !Validate(module, &entry)) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    ModuleTable& table = GetTable();
    std::lock_guard<std::mutex> lock(table.mutex);
    auto found = table.modules.find(module);
    if (found == table.modules.end() || found->second.loads == 0) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    --found->second.loads;
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  // Outside the table's mutex: the module's destructors may call in.
  if (dlclose(module) != 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

W32_API DWORD WINAPI GetModuleFileNameA(HMODULE module, LPSTR path, DWORD size) {
  if (!path && size > 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string file;
  try {
    if (!module) {
      file = ProgramPath();
    } else {
      ModuleEntry entry;
      if (!Validate(module, &entry)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
      }
      file = entry.path;
    }
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  if (file.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return 0;
  }
  if (size == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  if (file.size() >= size) {
    std::memcpy(path, file.data(), size - 1);
    path[size - 1] = '\0';
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
  }
  std::memcpy(path, file.c_str(), file.size() + 1);
  return static_cast<DWORD>(file.size());
}

W32_API HMODULE W32_ModuleFromAddress(const void* address) {
  Dl_info info;
  link_map* map = nullptr;
  if (!address || !dladdr1(address, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) ||
      !map) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  // Asking without loading gives the module's handle without keeping a
  // reference: the handle lives as long as the module stays loaded.
  void* handle = dlopen(map->l_name[0] ? map->l_name : nullptr, RTLD_LAZY | RTLD_NOLOAD);
  if (!handle) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  dlclose(handle);
  try {
    Enter(handle, 0);
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  return static_cast<HMODULE>(handle);
}

}  // extern "C"
