// Run-time modules: the Windows-to-platform name mapping, the search order
// (LD_LIBRARY_PATH, then the caller's folder, then the linker's search),
// exports, file names, and handles that name no module.

#include <dlfcn.h>
#include <elf.h>
#include <limits.h>
#include <link.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "test_support.h"
#include "win32/errors.h"
#include "win32/modules.h"

namespace {

int Variant(HMODULE module) {
  FARPROC function = GetProcAddress(module, "TestModuleVariant");
  if (!function) return -1;
  return reinterpret_cast<int (*)()>(reinterpret_cast<void*>(function))();
}

std::string FileName(HMODULE module) {
  char path[PATH_MAX];
  DWORD length = GetModuleFileNameA(module, path, sizeof path);
  return length ? std::string(path, length) : "<fail>";
}

// The library search path written into the ELF file at `path` (its
// DT_RUNPATH or DT_RPATH); "<none>" when it has none, "<unreadable>" when
// the file is no ELF file of this machine's class.
std::string LinkedSearchPath(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (file.size() < sizeof(ElfW(Ehdr))) return "<unreadable>";
  const auto* header = reinterpret_cast<const ElfW(Ehdr)*>(file.data());
  if (std::memcmp(header->e_ident, ELFMAG, SELFMAG) != 0 ||
      header->e_phoff + header->e_phnum * sizeof(ElfW(Phdr)) > file.size()) {
    return "<unreadable>";
  }
  const auto* segments = reinterpret_cast<const ElfW(Phdr)*>(file.data() + header->e_phoff);
  // A virtual address of a loaded segment as an offset into the file.
  auto offset_of = [&](ElfW(Addr) address) -> size_t {
    for (int i = 0; i < header->e_phnum; ++i) {
      const ElfW(Phdr)& s = segments[i];
      if (s.p_type == PT_LOAD && address >= s.p_vaddr && address < s.p_vaddr + s.p_filesz) {
        return static_cast<size_t>(address - s.p_vaddr + s.p_offset);
      }
    }
    return file.size();
  };
  for (int i = 0; i < header->e_phnum; ++i) {
    if (segments[i].p_type != PT_DYNAMIC) continue;
    const auto* entry = reinterpret_cast<const ElfW(Dyn)*>(file.data() + segments[i].p_offset);
    size_t strings = file.size(), search = file.size();
    for (; entry->d_tag != DT_NULL; ++entry) {
      if (entry->d_tag == DT_STRTAB) strings = offset_of(entry->d_un.d_ptr);
      if (entry->d_tag == DT_RUNPATH || entry->d_tag == DT_RPATH) search = entry->d_un.d_val;
    }
    if (search == file.size()) return "<none>";
    if (strings + search >= file.size()) return "<unreadable>";
    return std::string(file.data() + strings + search);
  }
  return "<none>";
}

// The program and the platform layer look for libraries in named folders
// only: an empty entry of their search path would be the current folder,
// where anyone may have put a library of the same name.
TEST(Modules, OurModulesSearchNoLibrariesInTheCurrentFolder) {
  HMODULE layer = W32_ModuleFromAddress(reinterpret_cast<const void*>(&LoadLibraryA));
  ASSERT_NE(layer, nullptr);
  for (const std::string& module : {FileName(nullptr), FileName(layer)}) {
    const std::string search = LinkedSearchPath(module);
    EXPECT_NE(search, "<unreadable>") << module;
    const std::string entries = ":" + search + ":";
    EXPECT_EQ(entries.find("::"), std::string::npos) << module << ": " << search;
  }
}

TEST(Modules, SearchOrder) {
  struct Case {
    const char* name;
    const char* library_path;
    int variant;
  };
  const std::string both = std::string("/nonexistent:") + TEST_MODULE_2_FOLDER;
  const Case cases[] = {
      // Only the caller's folder (the test program's) holds the module.
      {"w32testmodule.dll", nullptr, 1},
      {"W32TESTMODULE.DLL", nullptr, -1},  // the platform's names have case
      {"w32testmodule.DLL", nullptr, 1},
      {"w32testmodule", nullptr, 1},
      {"libw32testmodule.so", nullptr, 1},
      // LD_LIBRARY_PATH comes before the caller's folder.
      {"w32testmodule.dll", TEST_MODULE_2_FOLDER, 2},
      {"w32testmodule.dll", both.c_str(), 2},
      {"libw32testmodule.so", TEST_MODULE_2_FOLDER, 2},
      {"w32testmodule.dll", "/nonexistent", 1},
      // A path is used as it is.
      {TEST_MODULE_2, nullptr, 2},
      {TEST_MODULE_1, TEST_MODULE_2_FOLDER, 1},
  };
  for (const Case& c : cases) {
    idxlib_testing::ScopedEnv path("LD_LIBRARY_PATH", c.library_path);
    HMODULE module = LoadLibraryA(c.name);
    if (c.variant < 0) {
      EXPECT_EQ(module, nullptr) << c.name;
      continue;
    }
    ASSERT_NE(module, nullptr) << c.name << " / " << (c.library_path ? c.library_path : "-");
    EXPECT_EQ(Variant(module), c.variant) << c.name;
    EXPECT_EQ(FileName(module), c.variant == 1 ? TEST_MODULE_1 : TEST_MODULE_2) << c.name;
    EXPECT_TRUE(FreeLibrary(module)) << c.name;
  }
}

TEST(Modules, LinkerSearchAndMissingModules) {
  idxlib_testing::ScopedEnv path("LD_LIBRARY_PATH", nullptr);
  HMODULE math = LoadLibraryA("libm.so.6");
  ASSERT_NE(math, nullptr);
  EXPECT_NE(GetProcAddress(math, "cos"), nullptr);
  EXPECT_EQ(FileName(math)[0], '/');
  EXPECT_TRUE(FreeLibrary(math));

  const char* missing[] = {"nosuchmodule.dll", "nosuchmodule", "/nonexistent/libx.so", ""};
  for (const char* name : missing) {
    SetLastError(0);
    EXPECT_EQ(LoadLibraryA(name), nullptr) << name;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND)) << name;
  }
  EXPECT_EQ(LoadLibraryA(nullptr), nullptr);
}

TEST(Modules, ExportsInstanceAndReferences) {
  HMODULE module = LoadLibraryA(TEST_MODULE_1);
  ASSERT_NE(module, nullptr);
  // The module's own constructor found the same handle while it loaded.
  auto instance = reinterpret_cast<HMODULE (*)()>(
      reinterpret_cast<void*>(GetProcAddress(module, "TestModuleInstance")));
  ASSERT_NE(instance, nullptr);
  EXPECT_EQ(instance(), module);
  EXPECT_EQ(W32_ModuleFromAddress(reinterpret_cast<const void*>(instance)), module);

  SetLastError(0);
  EXPECT_EQ(GetProcAddress(module, "NoSuchExport"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
  EXPECT_EQ(GetProcAddress(module, MAKEINTRESOURCEA(1)), nullptr);  // no ordinals
  EXPECT_EQ(GetProcAddress(module, nullptr), nullptr);
  // The module calls into the layer, but exports none of the layer's names.
  EXPECT_EQ(GetProcAddress(module, "W32_ModuleFromAddress"), nullptr);
  EXPECT_EQ(GetProcAddress(module, "malloc"), nullptr);
  EXPECT_EQ(GetProcAddress(nullptr, "malloc"), nullptr);

  // A second load is a second reference to the same module.
  EXPECT_EQ(LoadLibraryA("w32testmodule.dll"), module);
  EXPECT_TRUE(FreeLibrary(module));
  EXPECT_EQ(Variant(module), 1);
  EXPECT_TRUE(FreeLibrary(module));
  // The last reference is gone: the handle names nothing now, and using
  // it fails instead of faulting.
  void* still = dlopen(TEST_MODULE_1, RTLD_LAZY | RTLD_NOLOAD);
  if (still) {
    dlclose(still);
    GTEST_SKIP() << "the linker kept the module loaded";
  }
  EXPECT_EQ(GetProcAddress(module, "TestModuleVariant"), nullptr);
  EXPECT_EQ(GetModuleFileNameA(module, nullptr, 0), 0u);
  EXPECT_FALSE(FreeLibrary(module));
}

TEST(Modules, ProgramAndAddresses) {
  char link[PATH_MAX];
  ssize_t length = readlink("/proc/self/exe", link, sizeof link - 1);
  ASSERT_GT(length, 0);
  const std::string program(link, static_cast<size_t>(length));
  EXPECT_EQ(FileName(nullptr), program);

  HMODULE self = W32_ModuleFromAddress(reinterpret_cast<const void*>(&FileName));
  ASSERT_NE(self, nullptr);
  EXPECT_EQ(FileName(self), program);
  // Not a LoadLibraryA reference: freeing it would unload the program's own.
  EXPECT_FALSE(FreeLibrary(self));

  HMODULE layer = W32_ModuleFromAddress(reinterpret_cast<const void*>(&LoadLibraryA));
  ASSERT_NE(layer, nullptr);
  EXPECT_NE(layer, self);
  EXPECT_NE(FileName(layer).find("libidxwin32.so"), std::string::npos);
  EXPECT_NE(GetProcAddress(layer, "GetProcAddress"), nullptr);

  auto heap = std::make_unique<int>(0);
  EXPECT_EQ(W32_ModuleFromAddress(nullptr), nullptr);
  EXPECT_EQ(W32_ModuleFromAddress(reinterpret_cast<const void*>(uintptr_t{16})), nullptr);
  EXPECT_EQ(W32_ModuleFromAddress(heap.get()), nullptr);
}

TEST(Modules, FileNameBuffer) {
  HMODULE module = LoadLibraryA(TEST_MODULE_2);
  ASSERT_NE(module, nullptr);
  const std::string full = TEST_MODULE_2;
  char path[PATH_MAX];
  std::memset(path, 'x', sizeof path);
  EXPECT_EQ(GetModuleFileNameA(module, path, 6), 6u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(std::string(path), full.substr(0, 5));
  EXPECT_EQ(path[6], 'x');
  EXPECT_EQ(GetModuleFileNameA(module, path, static_cast<DWORD>(full.size())), full.size());
  EXPECT_EQ(GetModuleFileNameA(module, path, static_cast<DWORD>(full.size() + 1)), full.size());
  EXPECT_EQ(std::string(path), full);
  EXPECT_EQ(GetModuleFileNameA(module, path, 0), 0u);
  EXPECT_EQ(GetModuleFileNameA(module, nullptr, 10), 0u);
  EXPECT_TRUE(FreeLibrary(module));
}

TEST(Modules, HandlesThatNameNoModule) {
  int on_stack = 0;
  auto heap = std::make_unique<long[]>(16);
  HMODULE garbage[] = {reinterpret_cast<HMODULE>(uintptr_t{0x1234}),
                       reinterpret_cast<HMODULE>(&on_stack),
                       reinterpret_cast<HMODULE>(heap.get()),
                       reinterpret_cast<HMODULE>(~uintptr_t{0})};
  for (HMODULE module : garbage) {
    char path[64];
    EXPECT_EQ(GetProcAddress(module, "cos"), nullptr);
    EXPECT_EQ(GetModuleFileNameA(module, path, sizeof path), 0u);
    EXPECT_FALSE(FreeLibrary(module));
  }
  EXPECT_FALSE(FreeLibrary(nullptr));
}

}  // namespace
