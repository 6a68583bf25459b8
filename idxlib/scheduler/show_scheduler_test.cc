// The scheduler switch read from a store of the test's own.
#include <gtest/gtest.h>

#include <string>

#include "baseutil/util.h"
#include "idxlib/idxlib_c.h"
#include "tests/test_support.h"
#include "win32/win32.h"

namespace {

using idxlib_test::RegistryValue;

// Puts values of several types and lengths under the switch's registry name, calls
// IDXUTIL_ShowScheduler, and reads the value back to see whether the call left it alone or
// replaced it. Both the answer and the stored type and bytes are checked.
RegistryValue ReadSwitch() {
  return idxlib_test::ReadRegistryValue(idxlib_test::kIndexingKeyPath, "Show Scheduler");
}

// ASSERT_EQ needs a function that returns void; a failed write ends this helper, not the test that
// called it.
void WriteSwitch(DWORD type, const std::string& bytes) {
  ASSERT_EQ(idxlib_test::WriteRegistryValue(idxlib_test::kIndexingKeyPath, "Show Scheduler", type,
                                            bytes),
            ERROR_SUCCESS);
}

// Copies the number's bytes in the machine's own order, as the library does when it stores the
// switch.
std::string Dword(DWORD n) { return std::string(reinterpret_cast<const char*>(&n), sizeof(n)); }

class ShowSchedulerTest : public idxlib_test::IsolatedTest {};

TEST_F(ShowSchedulerTest, FreshRegistryGetsTheSwitchTurnedOff) {
  EXPECT_EQ(IDXUTIL_ShowScheduler(), 0);
  RegistryValue value = ReadSwitch();
  ASSERT_EQ(value.status, ERROR_SUCCESS);
  EXPECT_EQ(value.type, static_cast<DWORD>(REG_DWORD));
  EXPECT_EQ(value.bytes, Dword(0));
  // This call finds the value that the first one created.
  EXPECT_EQ(IDXUTIL_ShowScheduler(), 0);
}

TEST_F(ShowSchedulerTest, StoredValuesAreReadAsRawBytes) {
  struct Case {
    const char* name;
    DWORD type;
    std::string bytes;
    int answer;
    bool replaced;  // by REG_DWORD 0
  };
  // The limit is 4 bytes with the terminator counted: "abc" just fits, "abcd" needs 5 and is
  // replaced. The explicit lengths keep the terminators in the strings.
  const Case cases[] = {
      {"DWORD 1", REG_DWORD, Dword(1), 1, false},
      {"DWORD 0x100", REG_DWORD, Dword(0x100), 1, false},
      {"DWORD 0", REG_DWORD, Dword(0), 0, false},
      {"one-character text", REG_SZ, std::string("x\0", 2), 1, false},
      {"three-character text", REG_SZ, std::string("abc\0", 4), 1, false},
      {"empty text", REG_SZ, std::string("\0", 1), 0, false},
      {"four-character text", REG_SZ, std::string("abcd\0", 5), 0, true},
      {"eight bytes", REG_BINARY, std::string(8, '\x01'), 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteSwitch(c.type, c.bytes);
    EXPECT_EQ(IDXUTIL_ShowScheduler(), c.answer);
    RegistryValue after = ReadSwitch();
    ASSERT_EQ(after.status, ERROR_SUCCESS);
    EXPECT_EQ(after.type, c.replaced ? static_cast<DWORD>(REG_DWORD) : c.type);
    EXPECT_EQ(after.bytes, c.replaced ? Dword(0) : c.bytes);
  }
}

}  // namespace
