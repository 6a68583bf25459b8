// Pointer probes that never fault. The kernel does the touching: a
// process_vm_readv/process_vm_writev on our own process reports EFAULT for
// memory that is unmapped or lacks the access, where a plain load or store
// would raise a signal. One byte per page is enough, since access rights
// are per page. Where those calls are forbidden (a seccomp profile), the
// probes fall back to the mapping list in /proc/self/maps.

#include <link.h>
#include <pthread.h>
#include <sys/uio.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "win32/probes.h"

namespace {

enum class Access { kRead, kWrite, kExecute };

// Pages per system call; IOV_MAX is 1024 on Linux.
constexpr size_t kPagesPerCall = 256;

std::atomic<bool> vm_calls_refused{false};

// The process's own ID, kept because asking for it is a system call of its
// own on every probe; a forked child starts over with its new ID (the kernel
// calls would otherwise look into the parent).
std::atomic<pid_t> own_pid{0};

void ForgetPid() { own_pid.store(0, std::memory_order_relaxed); }

pid_t OwnPid() {
  pid_t pid = own_pid.load(std::memory_order_relaxed);
  if (pid != 0) return pid;
  static const bool registered = pthread_atfork(nullptr, nullptr, ForgetPid) == 0;
  pid = getpid();
  // Without the fork hook the ID is asked for every time.
  if (registered) own_pid.store(pid, std::memory_order_relaxed);
  return pid;
}

size_t PageSize() {
  static const size_t size = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  return size;
}

// Whether [first, first + bytes) is a range at all (non-null, no wrap).
bool IsRange(uintptr_t first, uintptr_t bytes) {
  return first != 0 && bytes <= UINTPTR_MAX - first + 1;
}

// Whether every page of [first, last] lies in mappings of /proc/self/maps
// that grant `access`.
bool MappedWith(uintptr_t first, uintptr_t last, Access access) {
  FILE* maps = std::fopen("/proc/self/maps", "re");
  if (!maps) return false;
  char* line = nullptr;
  size_t capacity = 0;
  uintptr_t next = first;  // lowest address not yet seen covered
  bool covered = false;
  while (!covered && getline(&line, &capacity, maps) > 0) {
    unsigned long start, end;
    char perms[5] = {};
    if (std::sscanf(line, "%lx-%lx %4s", &start, &end, perms) != 3) continue;
    if (end <= next || start > next) continue;
    bool granted = access == Access::kRead    ? perms[0] == 'r'
                   : access == Access::kWrite ? perms[0] == 'r' && perms[1] == 'w'
                                              : perms[2] == 'x';
    if (!granted) break;
    if (end - 1 >= last) covered = true;
    next = end;
  }
  std::free(line);
  std::fclose(maps);
  return covered;
}

// Touches one byte in each page of [first, last] through the kernel:
// reads it, and for a write probe stores the same byte back.
bool TouchPages(uintptr_t first, uintptr_t last, bool write, bool* refused) {
  const uintptr_t page = PageSize();
  unsigned char bytes[kPagesPerCall];
  iovec local[kPagesPerCall];
  iovec remote[kPagesPerCall];
  uintptr_t address = first;
  for (;;) {
    size_t count = 0;
    for (; count < kPagesPerCall; ++count) {
      local[count] = {&bytes[count], 1};
      remote[count] = {reinterpret_cast<void*>(address), 1};
      uintptr_t next_page = (address & ~(page - 1)) + page;
      if (next_page == 0 || next_page > last) {
        ++count;
        address = 0;
        break;
      }
      address = next_page;
    }
    ssize_t done = process_vm_readv(OwnPid(), local, count, remote, count, 0);
    if (done < 0 && (errno == ENOSYS || errno == EPERM)) {
      *refused = true;
      return false;
    }
    if (done != static_cast<ssize_t>(count)) return false;
    // Stores back what was just read, so the memory keeps its contents; a
    // thread writing that very byte in between would lose its store, which
    // is why callers probe only objects that they own.
    if (write && process_vm_writev(OwnPid(), local, count, remote, count, 0) !=
                     static_cast<ssize_t>(count)) {
      return false;
    }
    if (address == 0) return true;
  }
}

bool Accessible(const void* pointer, uintptr_t bytes, Access access) {
  if (bytes == 0) return true;
  const uintptr_t first = reinterpret_cast<uintptr_t>(pointer);
  if (!IsRange(first, bytes)) return false;
  const uintptr_t last = first + (bytes - 1);
  if (!vm_calls_refused.load(std::memory_order_relaxed)) {
    bool refused = false;
    if (TouchPages(first, last, access == Access::kWrite, &refused)) return true;
    if (!refused) return false;
    vm_calls_refused.store(true, std::memory_order_relaxed);
  }
  return MappedWith(first, last, access);
}

struct CodeSearch {
  uintptr_t address;
  bool found;
};

int FindExecutableSegment(dl_phdr_info* info, size_t, void* data) {
  CodeSearch* search = static_cast<CodeSearch*>(data);
  for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& segment = info->dlpi_phdr[i];
    if (segment.p_type != PT_LOAD || (segment.p_flags & PF_X) == 0) continue;
    uintptr_t start = info->dlpi_addr + segment.p_vaddr;
    if (search->address >= start && search->address - start < segment.p_memsz) {
      search->found = true;
      return 1;
    }
  }
  return 0;
}

// Whether the text at `first` reads up to its terminator, or to `limit`
// characters: each page is probed before its bytes are searched, so no
// byte is read directly before the kernel (or the mapping list) vouched
// for its page.
bool ReadableText(uintptr_t first, uintptr_t limit) {
  const uintptr_t page = PageSize();
  uintptr_t at = first;
  while (limit > 0) {
    if (!Accessible(reinterpret_cast<const void*>(at), 1, Access::kRead)) return false;
    const uintptr_t page_end = (at & ~(page - 1)) + page;  // 0 at the top of memory
    uintptr_t span = page_end - at;
    if (span > limit) span = limit;
    if (std::memchr(reinterpret_cast<const void*>(at), 0, span) != nullptr) return true;
    limit -= span;
    at += span;
    if (at == 0 && limit > 0) return false;  // the text would wrap
  }
  return true;
}

}  // namespace

extern "C" {

W32_API BOOL WINAPI IsBadReadPtr(LPCVOID pointer, UINT_PTR bytes) {
  return !Accessible(pointer, bytes, Access::kRead);
}

W32_API BOOL WINAPI IsBadWritePtr(LPVOID pointer, UINT_PTR bytes) {
  return !Accessible(pointer, bytes, Access::kWrite);
}

W32_API BOOL WINAPI IsBadStringPtrA(LPCSTR text, UINT_PTR max_chars) {
  if (max_chars == 0) return FALSE;
  const uintptr_t first = reinterpret_cast<uintptr_t>(text);
  if (first == 0) return TRUE;
  return !ReadableText(first, max_chars);
}

// Code of loaded modules is found in their executable segments without a
// system call; only an address outside every module (generated code, or no
// code at all) costs a look at the mapping list.
W32_API BOOL WINAPI IsBadCodePtr(FARPROC function) {
  const uintptr_t address = reinterpret_cast<uintptr_t>(function);
  if (address == 0) return TRUE;
  CodeSearch search = {address, false};
  dl_iterate_phdr(FindExecutableSegment, &search);
  if (search.found) return FALSE;
  return !MappedWith(address, address, Access::kExecute);
}

W32_API BOOL W32_IsCodeAddress(FARPROC function) { return !IsBadCodePtr(function); }

}  // extern "C"
