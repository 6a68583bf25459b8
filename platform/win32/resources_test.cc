// String and dialog lookups in a module's registered tables.

#include <cstring>

#include <gtest/gtest.h>

#include "win32/errors.h"
#include "win32/resources.h"

namespace {

// Ids must ascend because LoadStringA finds them with std::lower_bound. The gaps between 1, 7 and
// 300 leave room to ask for ids that are missing in the middle as well as past the end.
const W32_STRING_RESOURCE kStrings[] = {{1, "one"}, {7, ""}, {300, "three hundred"}};
const W32_DIALOG_ITEM kItems[] = {{"BUTTON", "Cancel", 2, WS_CHILD | WS_VISIBLE, 1, 2, 3, 4}};
const W32_DIALOG_RESOURCE kDialogs[] = {
    {100, 0x409, WS_POPUP, 0, 0, 10, 10, "First", "Helv", 8, kItems, 1},
    {101, 0x409, WS_POPUP, 0, 0, 10, 10, "Second", nullptr, 0, nullptr, 0}};
// The counts are written by hand and must match the arrays, since lookups rely on them for their
// bounds. The registry stores this pointer without copying the tables, so they need static
// lifetime.
const W32_MODULE_RESOURCES kTables = {kStrings, 3, kDialogs, 2};

// The number is just a map key in the registry and is not dereferenced there, so an arbitrary
// nonzero value will do.
HINSTANCE Instance(uintptr_t value) { return reinterpret_cast<HINSTANCE>(value); }

class Resources : public ::testing::Test {
 protected:
  // Registering the same instance again replaces its map entry with the same pointer, so repeating
  // this before each test does no harm.
  void SetUp() override { ASSERT_TRUE(W32_RegisterModuleResources(Instance(0x1000), &kTables)); }
};

TEST_F(Resources, LoadStringCopiesAndCuts) {
  struct Case {
    UINT id;
    int size;
    const char* text;
    int result;
  };
  // "three hundred" has 13 characters, so size 14 is the exact fit, size 6 leaves room for 5 and
  // size 1 for the terminator alone. Id 2 makes the search stop at entry 7, and 301 makes it run
  // to the end.
  const Case cases[] = {
      {300, 64, "three hundred", 13}, {300, 14, "three hundred", 13},
      {300, 6, "three", 5},           {300, 1, "", 0},
      {1, 4, "one", 3},               {7, 8, "", 0},  // empty text
      {2, 8, "", 0},                  {0, 8, "", 0},   {301, 8, "", 0},  // missing
  };
  for (const Case& c : cases) {
    char buffer[80];
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(LoadStringA(Instance(0x1000), c.id, buffer, c.size), c.result) << c.id << "/" << c.size;
    EXPECT_STREQ(buffer, c.text) << c.id << "/" << c.size;
    // The first byte past the stated size must keep its fill; the largest size, 64, stays inside
    // the 80 bytes.
    EXPECT_EQ(buffer[c.size], 'x') << "wrote past the buffer";
  }
}

TEST_F(Resources, LoadStringRefusals) {
  char buffer[8] = "keep";
  EXPECT_EQ(LoadStringA(Instance(0x1000), 1, nullptr, 8), 0);
  // A size of zero or less is refused before anything is written, so "keep" survives.
  EXPECT_EQ(LoadStringA(Instance(0x1000), 1, buffer, 0), 0);
  EXPECT_EQ(LoadStringA(Instance(0x1000), 1, buffer, -5), 0);
  EXPECT_STREQ(buffer, "keep");
  // A module without tables has no strings.
  EXPECT_EQ(LoadStringA(Instance(0x2000), 1, buffer, 8), 0);
  // Unlike a bad argument, a missing string empties the buffer.
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(LoadStringA(nullptr, 1, buffer, 8), 0);
  EXPECT_FALSE(W32_RegisterModuleResources(nullptr, &kTables));
  EXPECT_FALSE(W32_RegisterModuleResources(Instance(0x2000), nullptr));
}

TEST_F(Resources, DialogsByNumber) {
  const W32_DIALOG_RESOURCE* dialog = W32_FindDialogResource(Instance(0x1000), MAKEINTRESOURCEA(100));
  ASSERT_NE(dialog, nullptr);
  EXPECT_STREQ(dialog->caption, "First");
  ASSERT_EQ(dialog->item_count, 1u);
  EXPECT_STREQ(dialog->items[0].text, "Cancel");
  dialog = W32_FindDialogResource(Instance(0x1000), MAKEINTRESOURCEA(101));
  ASSERT_NE(dialog, nullptr);
  EXPECT_STREQ(dialog->caption, "Second");

  EXPECT_EQ(W32_FindDialogResource(Instance(0x1000), MAKEINTRESOURCEA(102)), nullptr);
  // A real string pointer is not an integer resource, so it is refused before the table is
  // searched.
  EXPECT_EQ(W32_FindDialogResource(Instance(0x1000), "NAMED"), nullptr);
  EXPECT_EQ(W32_FindDialogResource(Instance(0x2000), MAKEINTRESOURCEA(100)), nullptr);
}

TEST_F(Resources, ModulesAreKeptApart) {
  // Id 1 exists in both modules with different text, so a lookup that ignored the instance would
  // show up here.
  const W32_STRING_RESOURCE other_strings[] = {{1, "other one"}};
  const W32_MODULE_RESOURCES other = {other_strings, 1, nullptr, 0};
  ASSERT_TRUE(W32_RegisterModuleResources(Instance(0x3000), &other));
  char buffer[32];
  EXPECT_EQ(LoadStringA(Instance(0x3000), 1, buffer, sizeof buffer), 9);
  EXPECT_STREQ(buffer, "other one");
  EXPECT_EQ(LoadStringA(Instance(0x1000), 1, buffer, sizeof buffer), 3);
  EXPECT_STREQ(buffer, "one");
  EXPECT_EQ(W32_FindDialogResource(Instance(0x3000), MAKEINTRESOURCEA(100)), nullptr);
  // The tables are the caller's static data; the registration must not
  // outlive this test's local ones.
  const W32_MODULE_RESOURCES none = {nullptr, 0, nullptr, 0};
  ASSERT_TRUE(W32_RegisterModuleResources(Instance(0x3000), &none));
}

}  // namespace
