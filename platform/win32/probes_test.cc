// Pointer and text probes on memory of every kind, without a fault: through the
// kernel calls, and again in a child where a seccomp filter refuses those
// calls so that the mapping-list path answers.

#include <linux/filter.h>
#include <linux/seccomp.h>
#include <stddef.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "test_support.h"
#include "win32/probes.h"

namespace {

// One memory range and the answers expected from IsBadReadPtr and IsBadWritePtr. Mismatches
// compares them for equality as BOOL, so a probe returning a nonzero value other than 1 would be
// reported.
struct Case {
  std::string name;
  const void* pointer;
  UINT_PTR bytes;
  bool bad_read;
  bool bad_write;
};

struct TextCase {
  const char* name;
  const char* text;
  UINT_PTR max_chars;
  bool bad;
};

// Regions of every kind, made once per process and kept for its life.
class Regions {
 public:
  Regions() {
    page_ = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    writable_ = Map(kPages, PROT_READ | PROT_WRITE);
    read_only_ = Map(1, PROT_READ);
    no_access_ = Map(1, PROT_NONE);
    executable_ = Map(1, PROT_READ | PROT_EXEC);
    // Holes are cut only after everything is mapped, so that no region of
    // this test lands in one. Each hole lies between mapped pages.
    // Texts: three pages of letters ending in a terminator, and two pages
    // of letters before a page without access.
    text_ = Map(3, PROT_READ | PROT_WRITE);
    // The terminator is the last byte of the third page, so a text probe without a tight limit
    // must cross two page boundaries to find it; with 4096-byte pages it follows 12287 letters.
    std::memset(text_, 'a', 3 * page_ - 1);
    text_[3 * page_ - 1] = '\0';
    guarded_text_ = Map(3, PROT_READ | PROT_WRITE);
    std::memset(guarded_text_, 'a', 2 * page_);
    mprotect(guarded_text_ + 2 * page_, page_, PROT_NONE);
    unmapped_ = Map(3, PROT_READ | PROT_WRITE);
    holed_ = Map(kPages, PROT_READ | PROT_WRITE);
    edge_ = Map(3, PROT_READ | PROT_WRITE);
    munmap(unmapped_ + page_, page_);
    // From here on unmapped_ is the address of the hole itself, with a mapped page on each side,
    // and must not be dereferenced.
    unmapped_ += page_;
    // The hole is page 590 of 0 to 599. TouchPages takes 256 pages per call, so the hole falls in
    // its third batch, pages 512 to 599, and a probe that stopped after one batch would miss it.
    munmap(holed_ + (kPages - 10) * page_, page_);
    munmap(edge_ + page_, page_);
    // New anonymous memory is zero, so without these letters a text starting here would end at
    // once; now four characters are readable and a fifth falls into the hole.
    std::memset(edge_ + page_ - 4, 'x', 4);
  }

  std::vector<TextCase> TextCases() const {
    const UINT_PTR pages = 3 * page_;
    return {
        {"null", nullptr, 1, true},
        {"null, nothing asked", nullptr, 0, false},
        {"empty", writable_, 1, false},
        {"in read-only memory", read_only_, 16, false},
        {"unmapped", unmapped_, 16, true},
        {"no access", no_access_, 16, true},
        {"(char*)1", reinterpret_cast<const char*>(uintptr_t{1}), 16, true},
        {"over three pages", text_, ~UINT_PTR{0}, false},
        {"cut by max_chars before its end", text_, pages - 1, false},
        {"running into an unmapped page", edge_ + page_ - 4, 100, true},
        {"running into an unmapped page past max_chars", edge_ + page_ - 4, 4, false},
        {"running into an unmapped page at max_chars", edge_ + page_ - 4, 5, true},
        {"running into a page without access", guarded_text_, 2 * page_ + 1, true},
        {"stopped by max_chars at a page without access", guarded_text_, 2 * page_, false},
    };
  }

  std::vector<Case> Cases() const {
    // Static because the returned cases keep its address after this function has returned.
    static int on_stack_like = 42;
    const UINT_PTR all = kPages * page_;
    return {
        {"null", nullptr, 1, true, true},
        {"null, zero bytes", nullptr, 0, false, false},
        {"object", &on_stack_like, sizeof on_stack_like, false, false},
        {"long writable range", writable_, all, false, false},
        {"writable, zero bytes", writable_, 0, false, false},
        {"read-only", read_only_, page_, false, true},
        {"read-only, one byte", read_only_ + 7, 1, false, true},
        {"no access", no_access_, 1, true, true},
        {"unmapped", unmapped_, 16, true, true},
        {"unmapped, zero bytes", unmapped_, 0, false, false},
        {"range with a hole late in it", holed_, all, true, true},
        {"range before the hole", holed_, (kPages - 10) * page_, false, false},
        {"range running off a mapping", edge_ + page_ - 4, 8, true, true},
        {"last bytes of a mapping", edge_ + page_ - 4, 4, false, false},
        {"range wrapping the address space", writable_, ~UINT_PTR{0}, true, true},
    };
  }

  char* writable() const { return writable_; }
  char* executable() const { return executable_; }

 private:
  // More pages than one batch of kernel calls touches.
  static constexpr size_t kPages = 600;

  char* Map(size_t pages, int protection) {
    void* memory = mmap(nullptr, pages * page_, protection, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return memory == MAP_FAILED ? nullptr : static_cast<char*>(memory);
  }

  size_t page_;
  char* writable_;
  char* read_only_;
  char* no_access_;
  char* unmapped_;
  char* holed_;
  char* edge_;
  char* executable_;
  char* text_;
  char* guarded_text_;
};

// Built on the first call and never deleted, so the addresses in the case lists stay valid until
// the process ends; a forked child inherits the mappings.
Regions& GetRegions() {
  static Regions* regions = new Regions;
  return *regions;
}

INT_PTR CodeInThisProgram() { return 7; }

struct CodeCase {
  const char* name;
  FARPROC function;
  bool bad;
};

// The two functions lie in loaded modules, which IsBadCodePtr finds through dl_iterate_phdr. The
// mapped executable page belongs to no module, so that case is answered from the mapping list, as
// are the bad addresses other than null.
std::vector<CodeCase> CodeCases() {
  const Regions& regions = GetRegions();
  static int data = 0;
  return {
      {"null", nullptr, true},
      {"function of the program", reinterpret_cast<FARPROC>(&CodeInThisProgram), false},
      {"function of a library", reinterpret_cast<FARPROC>(reinterpret_cast<uintptr_t>(&std::strlen)), false},
      {"mapped executable memory", reinterpret_cast<FARPROC>(regions.executable()), false},
      {"data", reinterpret_cast<FARPROC>(&data), true},
      {"writable mapping", reinterpret_cast<FARPROC>(regions.writable()), true},
      {"unmapped", reinterpret_cast<FARPROC>(uintptr_t{16}), true},
  };
}

// The mismatches of every case, one line each.
std::string Mismatches() {
  // Failures are gathered as text instead of asserted here, since the seccomp test runs this in a
  // forked child and sends the text to its parent through a pipe.
  std::string report;
  for (const Case& c : GetRegions().Cases()) {
    if (IsBadReadPtr(c.pointer, c.bytes) != static_cast<BOOL>(c.bad_read)) {
      report += "read: " + c.name + "\n";
    }
    if (IsBadWritePtr(const_cast<void*>(c.pointer), c.bytes) != static_cast<BOOL>(c.bad_write)) {
      report += "write: " + c.name + "\n";
    }
  }
  for (const TextCase& c : GetRegions().TextCases()) {
    if (IsBadStringPtrA(c.text, c.max_chars) != static_cast<BOOL>(c.bad)) {
      report += std::string("text: ") + c.name + "\n";
    }
  }
  for (const CodeCase& c : CodeCases()) {
    if (IsBadCodePtr(c.function) != static_cast<BOOL>(c.bad)) report += std::string("code: ") + c.name + "\n";
  }
  return report;
}

TEST(Probes, EveryKindOfMemory) { EXPECT_EQ(Mismatches(), ""); }

TEST(Probes, WriteProbeKeepsContents) {
  char* bytes = GetRegions().writable();
  // Byte 0 stays 0, so the "empty" text case, which starts at the same address, holds whichever
  // test runs first.
  for (int i = 0; i < 64; ++i) bytes[i] = static_cast<char>(i * 3);
  ASSERT_FALSE(IsBadWritePtr(bytes, 64));
  for (int i = 0; i < 64; ++i) ASSERT_EQ(bytes[i], static_cast<char>(i * 3)) << i;
}

// A forked child probes its own memory, not its parent's: a region that
// only the child maps must pass.
TEST(Probes, ForkedChildProbesItself) {
  int object = 0;
  // Gets the parent's process ID cached before the fork; without it, a child that failed to drop
  // the cached ID would still pass.
  ASSERT_FALSE(IsBadWritePtr(&object, sizeof object));  // the parent has probed
  EXPECT_EQ(idxlib_testing::RunInChild([] {
              const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
              void* own =
                  mmap(nullptr, page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
              if (own == MAP_FAILED) return 2;
              return IsBadReadPtr(own, page) || IsBadWritePtr(own, page) ? 1 : 0;
            }),
            0);
}

// Refuses process_vm_readv and process_vm_writev with EPERM, as a
// container's seccomp profile may.
bool RefuseVmCalls() {
  // Loads the system call number and compares it twice. A jump count skips that many statements: 2
  // from the first test and 1 from the second both land on the final return, which fails the call
  // with EPERM; other numbers fall through to the allow.
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_process_vm_readv, 2, 0),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_process_vm_writev, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EPERM & SECCOMP_RET_DATA)),
  };
  sock_fprog program = {static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
  // An unprivileged process may install a filter only after setting no_new_privs, so the order
  // matters. The filter cannot be removed again, so call this in a child that exits afterwards.
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

TEST(Probes, EveryKindOfMemoryWithoutKernelCalls) {
  GetRegions();
  int pipe_ends[2];
  ASSERT_EQ(pipe(pipe_ends), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(pipe_ends[0]);
    if (!RefuseVmCalls()) _exit(2);
    // The first probe that reaches the kernel gets EPERM, which sets vm_calls_refused; that answer
    // and the later ones come from /proc/self/maps.
    std::string report = Mismatches();
    ssize_t ignored = write(pipe_ends[1], report.data(), report.size());
    (void)ignored;
    _exit(report.empty() ? 0 : 1);
  }
  // While the parent holds a write end open, the read loop below never sees the end of the pipe.
  close(pipe_ends[1]);
  std::string report;
  char buffer[256];
  // Drains the pipe before waiting, so a child with a long report cannot block on a full pipe
  // while the parent waits for it.
  for (ssize_t got; (got = read(pipe_ends[0], buffer, sizeof buffer)) > 0;) report.append(buffer, got);
  close(pipe_ends[0]);
  const int exit_code = idxlib_testing::WaitForExit(child);
  if (exit_code == 2) GTEST_SKIP() << "seccomp filters unavailable";
  EXPECT_EQ(report, "");
  EXPECT_EQ(exit_code, 0);
}

}  // namespace
