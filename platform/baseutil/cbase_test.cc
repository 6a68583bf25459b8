// CBASE: the signature through copies and the validity test on null,
// read-only and damaged objects (a CSTRING stands for any derived class).
#include "baseutil/cbase.h"

#include <gtest/gtest.h>

#include <new>

#include "baseutil/cstring.h"
#include "test_platform.h"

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
  idxlib_testing::GuardedPages memory;
  ASSERT_NE(memory.data(), nullptr);
  CSTRING* object = new (memory.data()) CSTRING();
  EXPECT_EQ(object->IsValidcBase(), 1);

  ASSERT_TRUE(memory.Protect(false));
  EXPECT_EQ(object->IsValidcBase(), 0);

  ASSERT_TRUE(memory.Protect(true));
  object->~CSTRING();
  EXPECT_EQ(object->signature, kBaseSignature) << "the destructor leaves the signature";
}

}  // namespace
