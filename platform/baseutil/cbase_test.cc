// CBASE: the signature through copies and the validity test on null,
// read-only and damaged objects (a CSTRING stands for any derived class).
#include "baseutil/cbase.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <new>

#include "baseutil/cstring.h"

namespace {

// Calls through a pointer as a host hands it over, unchecked; the sanitizer
// would otherwise stop the call itself before the test can see its answer.
__attribute__((no_sanitize("undefined"))) int IsValidThrough(const CBASE* object) {
  return object->IsValidcBase();
}

TEST(CbaseTest, NullObjectIsInvalid) {
  const CBASE* volatile none = nullptr;
  EXPECT_EQ(IsValidThrough(none), 0);
}

TEST(CbaseTest, CopiesKeepADamagedSignature) {
  CSTRING damaged("text");
  ASSERT_EQ(damaged.IsValidcBase(), 1);
  damaged.signature = 0x4B414E53u;

  CSTRING copied(damaged);
  CSTRING assigned("other");
  assigned = damaged;

  EXPECT_EQ(copied.IsValidcBase(), 0);
  EXPECT_EQ(assigned.IsValidcBase(), 0);
  EXPECT_EQ(copied.signature, 0x4B414E53u);
  EXPECT_STREQ(static_cast<const char*>(copied), "text");
}

TEST(CbaseTest, ObjectInReadOnlyMemoryIsInvalid) {
  const long page = sysconf(_SC_PAGESIZE);
  void* memory = mmap(nullptr, page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(memory, MAP_FAILED);
  CSTRING* object = new (memory) CSTRING();
  EXPECT_EQ(object->IsValidcBase(), 1);

  ASSERT_EQ(mprotect(memory, page, PROT_READ), 0);
  EXPECT_EQ(object->IsValidcBase(), 0);

  ASSERT_EQ(mprotect(memory, page, PROT_READ | PROT_WRITE), 0);
  object->~CSTRING();
  EXPECT_EQ(object->signature, kBaseSignature) << "the destructor leaves the signature";
  munmap(memory, page);
}

}  // namespace
