// Tests of the registry: values and keys, handle checks, and the store shared
// between processes. Every test works in a store of its own (IDXLIB_REGISTRY
// in a fresh temporary folder).

#include "win32/registry.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <sqlite3.h>

#include "test_support.h"
#include "win32/errors.h"

// Exercises the registry through its Win32-style calls against a real SQLite store file, checking
// status codes, output parameters and what is left in the store afterwards. The fixture gives a
// test a fresh store, and the small helpers above it wrap the calls so that a test can either
// expect success or inspect a failure. A handle stays tied to the store it was opened in, while
// the predefined keys follow the store named last, so the order of switching stores and opening
// keys matters. Tests about sharing use threads, forked children or a re-executed program, with
// pipes and waits to fix the order of events.
extern char** environ;

namespace {

// Carries the parent's store path to the re-executed program. Its presence also tells
// ChildReadsValuesOfItsParent to run instead of skipping.
constexpr const char* kChildCheckVariable = "IDXLIB_REGISTRY_TEST_CHILD";

// True for a folder as well as for a file. A failed stat counts as absent whatever its cause.
bool FileExists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

// The length comes from the string's size, so null bytes inside it are written too. ASSERT_NE may
// return from this function alone, which is why it is void; a caller carries on after such a
// failure.
void WriteFile(const std::string& path, const std::string& bytes) {
  FILE* file = fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  fwrite(bytes.data(), 1, bytes.size(), file);
  fclose(file);
}

// The stored size counts the terminating null, so "0123456789" takes 11 bytes. The status is
// returned, not asserted, because tests expect particular errors and forked children turn it into
// an exit code.
LSTATUS SetString(HKEY key, const char* name, const std::string& text) {
  return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                        static_cast<DWORD>(text.size() + 1));
}

// The REG_SZ value `name` without its null; empty with *status set on failure.
std::string QueryString(HKEY key, const char* name, LSTATUS* status) {
  char buffer[512] = {};
  // Goes in as the buffer's capacity and comes back as the stored size. A value longer than 512
  // bytes would therefore end as ERROR_MORE_DATA and an empty result.
  DWORD size = sizeof buffer;
  DWORD type = REG_NONE;
  *status = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
  if (*status != ERROR_SUCCESS) return std::string();
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  EXPECT_GT(size, 0u);
  // Drops the null that SetString stored: 11 bytes become 10 characters. The test for zero matters
  // because size is unsigned, and 0 - 1 would become a huge length.
  return std::string(buffer, size > 0 ? size - 1 : 0);
}

// For reads that must succeed; a failure is recorded under the value's name and the test goes on
// with an empty string.
std::string QueryString(HKEY key, const char* name) {
  LSTATUS status;
  std::string text = QueryString(key, name, &status);
  EXPECT_EQ(status, ERROR_SUCCESS) << name;
  return text;
}

// Returns a handle that the caller must close, or null after a recorded failure. It uses EXPECT_EQ
// because the fatal ASSERT forms need a function that returns void.
HKEY CreateKey(HKEY parent, const char* path, DWORD* disposition = nullptr) {
  HKEY key = nullptr;
  EXPECT_EQ(RegCreateKeyExA(parent, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                            nullptr, &key, disposition),
            ERROR_SUCCESS)
      << path;
  return key;
}

// Returns the status, so tests can also ask for keys that must be missing or dead. The handle is
// requested with KEY_READ.
LSTATUS OpenKey(HKEY parent, const char* path, HKEY* key) {
  return RegOpenKeyExA(parent, path, 0, KEY_READ, key);
}

// Asks for index 0, 1, 2 and so on until ERROR_NO_MORE_ITEMS. An index is a position in the sorted
// list at the time of the call, so the result is a consistent list only while nobody adds or
// deletes sub-keys.
std::vector<std::string> EnumKeys(HKEY key) {
  std::vector<std::string> names;
  char name[256];
  for (DWORD i = 0;; ++i) {
    LSTATUS status = RegEnumKeyA(key, i, name, sizeof name);
    if (status == ERROR_NO_MORE_ITEMS) break;
    EXPECT_EQ(status, ERROR_SUCCESS);
    // Without this break a lasting error would keep the loop running, since only
    // ERROR_NO_MORE_ITEMS ends it otherwise.
    if (status != ERROR_SUCCESS) break;
    names.push_back(name);
  }
  return names;
}

class RegistryTest : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running, so no test builds paths such as
  // "/other.db" from an empty folder name.
  void SetUp() override { ASSERT_FALSE(folder_.empty()); }

  // Points the predefined keys at a store of another name in the folder.
  std::string UseStore(const std::string& name) {
    // The file need not exist yet. Some tests let the first registry call create it, others put
    // their own bytes or tables there before that call.
    std::string path = folder_ + "/" + name;
    registry_.Use(path);
    return path;
  }

  // Must stay declared before folder_ and store_: members are initialised in declaration order,
  // and both take their value from this one. store_ keeps the first path, so a test can return to
  // it after UseStore.
  idxlib_testing::ScopedRegistryStore registry_;
  const std::string folder_ = registry_.folder().path();
  const std::string store_ = registry_.store();
};

// Writes all the values before reading any, so a value that overwrote another one would show up in
// the second loop.
TEST_F(RegistryTest, ValuesRoundTripWithTypeAndExactBytes) {
  struct Case {
    const char* name;
    DWORD type;
    std::string bytes;
  };
  // Lengths are given because the bytes contain nulls, at which a plain string constructor would
  // stop. "Base Directory" is 14 characters plus its null, 15 bytes; "Unterminated" has no null
  // and must not gain one; 0x1234 shows that the type is kept as a plain number.
  const Case cases[] = {
      {"Text", REG_SZ, std::string("Base Directory\0", 15)},
      {"Dword", REG_DWORD, std::string("\x78\x56\x34\x12", 4)},
      {"Binary", REG_BINARY, std::string("\0\x01\xff\0x\0", 6)},
      {"Empty", REG_BINARY, std::string()},
      {"Unterminated", REG_SZ, std::string("no null")},
      {"Expand", REG_EXPAND_SZ, std::string("%HOME%\0", 7)},
      {"Other type", 0x1234, std::string("raw\0bytes", 9)},
      {"", REG_SZ, std::string("default\0", 8)},
  };
  HKEY key = CreateKey(HKEY_CURRENT_USER, "Software\\idxlib\\Values");
  for (const Case& c : cases) {
    ASSERT_EQ(RegSetValueExA(key, c.name, 0, c.type, reinterpret_cast<const BYTE*>(c.bytes.data()),
                             static_cast<DWORD>(c.bytes.size())),
              ERROR_SUCCESS)
        << c.name;
  }
  // Read back through a second handle, so nothing comes from the writer.
  HKEY reader = nullptr;
  ASSERT_EQ(OpenKey(HKEY_CURRENT_USER, "Software\\idxlib\\Values", &reader), ERROR_SUCCESS);
  for (const Case& c : cases) {
    // Eight spare bytes make the capacity differ from the stored size, so the call has to change
    // size. For "Text" it goes in as 23 and must come back as 15; for "Empty" it goes from 8 to 0.
    std::vector<BYTE> data(c.bytes.size() + 8, 0xAB);
    DWORD size = static_cast<DWORD>(data.size());
    DWORD type = REG_NONE;
    ASSERT_EQ(RegQueryValueExA(reader, c.name, nullptr, &type, data.data(), &size), ERROR_SUCCESS)
        << c.name;
    EXPECT_EQ(type, c.type) << c.name;
    EXPECT_EQ(std::string(data.begin(), data.begin() + size), c.bytes) << c.name;
  }
  // A null name is the default value, as "" is.
  EXPECT_EQ(QueryString(reader, nullptr), "default");
  // Setting a value again replaces type and bytes.
  DWORD number = 7;
  ASSERT_EQ(RegSetValueExA(key, "Text", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number),
                           sizeof number),
            ERROR_SUCCESS);
  DWORD read = 0, type = REG_NONE, size = sizeof read;
  ASSERT_EQ(RegQueryValueExA(reader, "Text", nullptr, &type, reinterpret_cast<BYTE*>(&read), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
  EXPECT_EQ(read, 7u);
  // Null data with a size above zero is refused as a bad argument. Null data with size 0 is a
  // valid empty value, which UnusableStorePathGivesAnErrorCode relies on.
  EXPECT_EQ(RegSetValueExA(key, "Null data", 0, REG_BINARY, nullptr, 4), ERROR_INVALID_PARAMETER);
  RegCloseKey(reader);
  RegCloseKey(key);
}

// Where the layer carries SQLite in itself, none of SQLite's names reaches
// the process (a host's own SQLite would otherwise meet ours) and no shared
// SQLite is loaded for it, even once the store is in use.
TEST_F(RegistryTest, StoreUsesASqliteOfItsOwnWithHiddenNames) {
#if IDXLIB_SQLITE_LINKED_IN
  // Creating a key makes the layer open its store, so SQLite has really been used by the time the
  // two lookups below run.
  HKEY key = CreateKey(HKEY_CURRENT_USER, "Software\\idxlib\\Own");
  RegCloseKey(key);
  // RTLD_DEFAULT searches the symbols visible to the whole process, so null means that the name is
  // not exported by anything loaded.
  EXPECT_EQ(dlsym(RTLD_DEFAULT, "sqlite3_libversion"), nullptr);
  // RTLD_NOLOAD loads nothing and gives a handle only for a library that is already in the
  // process. Null therefore shows that the shared SQLite was not brought in.
  EXPECT_EQ(dlopen("libsqlite3.so.0", RTLD_NOW | RTLD_NOLOAD), nullptr);
#else
  GTEST_SKIP() << "this build links the shared SQLite";
#endif
}

// Reads one 11-byte value with no buffer, with a capacity of 10 and with a capacity of 11, which
// covers both sides of the size limit.
TEST_F(RegistryTest, QueryReportsSizeAndMoreDataWithoutTouchingTheBuffer) {
  HKEY key = CreateKey(HKEY_LOCAL_MACHINE, "Software\\idxlib");
  ASSERT_EQ(SetString(key, "Path", "0123456789"), ERROR_SUCCESS);

  DWORD size = 0, type = REG_NONE;
  EXPECT_EQ(RegQueryValueExA(key, "Path", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 11u);
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));

  char buffer[16];
  std::memset(buffer, '#', sizeof buffer);
  // One byte short: the ten characters would fit but their null would not. The call must report 11
  // and leave all 16 '#' bytes alone, so a partial copy would be caught.
  size = 10;
  EXPECT_EQ(RegQueryValueExA(key, "Path", nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size),
            ERROR_MORE_DATA);
  EXPECT_EQ(size, 11u);
  EXPECT_EQ(std::string(buffer, sizeof buffer), std::string(sizeof buffer, '#'));

  size = 11;
  EXPECT_EQ(RegQueryValueExA(key, "Path", nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size),
            ERROR_SUCCESS);
  EXPECT_STREQ(buffer, "0123456789");

  // Existence alone, and a buffer without a size, which cannot be checked.
  EXPECT_EQ(RegQueryValueExA(key, "Path", nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_EQ(
      RegQueryValueExA(key, "Path", nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), nullptr),
      ERROR_INVALID_PARAMETER);
  RegCloseKey(key);
}

TEST_F(RegistryTest, MissingValuesAndKeysAreNotFound) {
  HKEY key = CreateKey(HKEY_CURRENT_USER, "Software\\idxlib");
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueExA(key, "Missing", nullptr, nullptr, nullptr, &size),
            ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegQueryValueExA(key, nullptr, nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteValueA(key, "Missing"), ERROR_FILE_NOT_FOUND);

  ASSERT_EQ(SetString(key, "Gone", "x"), ERROR_SUCCESS);
  // Deletes by another spelling than the one stored, so the lookup for deletion must ignore case
  // as well.
  EXPECT_EQ(RegDeleteValueA(key, "GONE"), ERROR_SUCCESS);
  EXPECT_EQ(RegQueryValueExA(key, "Gone", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);

  // Starts as a non-null value to show that a failed open sets the result to null and does not
  // leave the caller's old pointer in place.
  HKEY missing = reinterpret_cast<HKEY>(0x1);
  EXPECT_EQ(OpenKey(HKEY_CURRENT_USER, "Software\\idxlib\\Nowhere\\Deeper", &missing),
            ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(missing, nullptr);
  EXPECT_EQ(RegDeleteKeyA(key, "Nowhere"), ERROR_FILE_NOT_FOUND);
  // The two trees are apart.
  EXPECT_EQ(OpenKey(HKEY_LOCAL_MACHINE, "Software\\idxlib", &missing), ERROR_FILE_NOT_FOUND);
  RegCloseKey(key);
}

TEST_F(RegistryTest, CreateMakesEveryLevelAndTellsWhetherItWasNew) {
  DWORD disposition = 0;
  HKEY deep =
      CreateKey(HKEY_LOCAL_MACHINE, "Software\\idxlib\\Indexing\\Index Definitions", &disposition);
  // The disposition speaks of the last level. Here all four levels are new, since the store is
  // fresh.
  EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
  ASSERT_EQ(SetString(deep, "Name", "deep"), ERROR_SUCCESS);

  // Different case, '/' separators and empty components reach the same key.
  const char* spellings[] = {
      "SOFTWARE\\IDXLIB\\indexing\\index definitions",
      "Software/idxlib/Indexing/Index Definitions",
      "\\Software\\\\idxlib//Indexing\\Index Definitions\\",
  };
  // On entry disposition still holds REG_CREATED_NEW_KEY from the first creation, so a call that
  // forgot to set it would fail on the first spelling.
  for (const char* spelling : spellings) {
    HKEY again = CreateKey(HKEY_LOCAL_MACHINE, spelling, &disposition);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY)) << spelling;
    EXPECT_EQ(QueryString(again, "Name"), "deep") << spelling;
    RegCloseKey(again);
  }

  // A null or empty sub-key opens the key itself anew.
  HKEY parent = CreateKey(HKEY_LOCAL_MACHINE, "Software\\idxlib");
  // The cast gives the list one element type; nullptr and string literals side by side would not
  // let the compiler deduce it.
  for (const char* self : {static_cast<const char*>(nullptr), "", "\\"}) {
    HKEY same = nullptr;
    ASSERT_EQ(OpenKey(parent, self, &same), ERROR_SUCCESS);
    // The handle was opened with KEY_READ, and the write is still expected to succeed.
    ASSERT_EQ(SetString(same, "Self", "yes"), ERROR_SUCCESS);
    EXPECT_EQ(QueryString(parent, "Self"), "yes");
    // The handles must differ because same is closed in each pass while parent is used again in
    // the next one.
    EXPECT_NE(same, parent);
    RegCloseKey(same);
  }
  RegCloseKey(parent);
  RegCloseKey(deep);
}

TEST_F(RegistryTest, KeyAndValuesAreWrittenTogetherOrNotAtAll) {
  const std::string path = "/srv/index/N.ini";
  const std::string folder = "/srv/index/N";
  // The result points into text and holds no copy, so the string must outlive the call that uses
  // the value. That is why path, folder and other are named variables; a temporary argument would
  // leave a dangling pointer.
  auto value = [](const char* name, const std::string& text) {
    return W32_REGVALUEA{name, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                         static_cast<DWORD>(text.size() + 1)};
  };
  HKEY definitions = CreateKey(HKEY_LOCAL_MACHINE, "Software\\idxlib\\Definitions");
  const W32_REGVALUEA both[] = {value("N", path), value("Index Location", folder)};
  ASSERT_EQ(W32_RegSetKeyValuesA(definitions, "N", both, 2), ERROR_SUCCESS);
  HKEY made = nullptr;
  ASSERT_EQ(OpenKey(definitions, "N", &made), ERROR_SUCCESS);
  EXPECT_EQ(QueryString(made, "N"), path);
  EXPECT_EQ(QueryString(made, "Index Location"), folder);
  RegCloseKey(made);

  // A value that the store refuses after the key and the first value were
  // written in the same step: nothing of the step remains, neither the new
  // key nor the changed value of an existing one. (A size beyond what the
  // store takes is refused before its bytes are read.)
  const std::string other = "/elsewhere/M.ini";
  const BYTE tiny[1] = {0};
  // The first entry is valid, so the key M and its first value are written before the second entry
  // fails. Only a rollback of the whole step can make M absent again.
  const W32_REGVALUEA refused[] = {value("M", other), {"Index Location", REG_SZ, tiny, 0xFFFFFFFFu}};
  EXPECT_NE(W32_RegSetKeyValuesA(definitions, "M", refused, 2), ERROR_SUCCESS);
  HKEY missing = nullptr;
  EXPECT_EQ(OpenKey(definitions, "M", &missing), ERROR_FILE_NOT_FOUND);
  // N exists already, so no key is created here; the change to undo is its value, which must read
  // as path again and not as other.
  const W32_REGVALUEA changed[] = {value("N", other), {"Index Location", REG_SZ, tiny, 0xFFFFFFFFu}};
  EXPECT_NE(W32_RegSetKeyValuesA(definitions, "N", changed, 2), ERROR_SUCCESS);
  ASSERT_EQ(OpenKey(definitions, "N", &made), ERROR_SUCCESS);
  EXPECT_EQ(QueryString(made, "N"), path);
  RegCloseKey(made);

  // Bad arguments are refused before anything is written.
  const W32_REGVALUEA null_data[] = {value("X", other), {"Y", REG_SZ, nullptr, 4}};
  // Null data in the second entry must be noticed before the first is stored, hence the check that
  // X was not created.
  EXPECT_EQ(W32_RegSetKeyValuesA(definitions, "X", null_data, 2), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(OpenKey(definitions, "X", &missing), ERROR_FILE_NOT_FOUND);
  // A null array is refused because the count says that there is one value to read.
  EXPECT_EQ(W32_RegSetKeyValuesA(definitions, "X", nullptr, 1), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(W32_RegSetKeyValuesA(reinterpret_cast<HKEY>(0x12345), "X", both, 2),
            ERROR_INVALID_HANDLE);
  RegCloseKey(definitions);
}

TEST_F(RegistryTest, NamesIgnoreCaseAndKeepTheirFirstSpelling) {
  HKEY parent = CreateKey(HKEY_CURRENT_USER, "Software");
  HKEY key = CreateKey(parent, "MixedCase");
  RegCloseKey(CreateKey(parent, "MIXEDCASE"));
  // A single entry shows that the second creation opened the first key, and its spelling shows
  // that opening does not rename it.
  EXPECT_EQ(EnumKeys(parent), std::vector<std::string>{"MixedCase"});

  ASSERT_EQ(SetString(key, "Base Directory", "first"), ERROR_SUCCESS);
  ASSERT_EQ(SetString(key, "BASE DIRECTORY", "second"), ERROR_SUCCESS);
  EXPECT_EQ(QueryString(key, "base directory"), "second");
  // One value, whichever spelling deletes it.
  EXPECT_EQ(RegDeleteValueA(key, "Base directory"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValueA(key, "Base Directory"), ERROR_FILE_NOT_FOUND);
  RegCloseKey(key);
  RegCloseKey(parent);
}

TEST_F(RegistryTest, EnumerationIsSortedWithoutCaseStableAndEnds) {
  HKEY parent = CreateKey(HKEY_LOCAL_MACHINE, "Software\\idxlib\\Index Definitions");
  // The names are created out of order, so neither the order of creation nor that of the row ids
  // would pass for the sorted list.
  for (const char* name : {"beta", "Alpha", "gamma", "ALPHA2", "Delta", "alpha10"}) {
    RegCloseKey(CreateKey(parent, name));
  }
  // Names compare character by character without case: "alpha10" precedes "ALPHA2" because '1'
  // sorts before '2', not by the numbers 10 and 2. A case-sensitive order would begin with
  // "ALPHA2" and put "Delta" before "alpha10".
  const std::vector<std::string> sorted = {"Alpha", "alpha10", "ALPHA2", "beta", "Delta", "gamma"};
  EXPECT_EQ(EnumKeys(parent), sorted);
  EXPECT_EQ(EnumKeys(parent), sorted);

  char name[8];
  // Six keys take the indexes 0 to 5, so 6 is the first one past the end.
  EXPECT_EQ(RegEnumKeyA(parent, 6, name, sizeof name), ERROR_NO_MORE_ITEMS);
  // The largest DWORD must also count as past the end; treated as a signed -1 it could be taken
  // for a position before the first key.
  EXPECT_EQ(RegEnumKeyA(parent, 0xFFFFFFFF, name, sizeof name), ERROR_NO_MORE_ITEMS);
  // "alpha10" needs 8 characters with its null.
  EXPECT_EQ(RegEnumKeyA(parent, 1, name, 7), ERROR_MORE_DATA);
  EXPECT_EQ(RegEnumKeyA(parent, 1, name, 8), ERROR_SUCCESS);
  EXPECT_STREQ(name, "alpha10");
  EXPECT_EQ(RegEnumKeyA(parent, 1, nullptr, 8), ERROR_INVALID_PARAMETER);

  // Deleting and adding keys keeps the rest in order.
  ASSERT_EQ(RegDeleteKeyA(parent, "BETA"), ERROR_SUCCESS);
  RegCloseKey(CreateKey(parent, "Charlie"));
  // "Charlie" takes index 3, where "beta" was, so the indexes follow the present set of names.
  EXPECT_EQ(EnumKeys(parent),
            (std::vector<std::string>{"Alpha", "alpha10", "ALPHA2", "Charlie", "Delta", "gamma"}));

  HKEY leaf = CreateKey(parent, "Alpha");
  EXPECT_EQ(RegEnumKeyA(leaf, 0, name, sizeof name), ERROR_NO_MORE_ITEMS);
  RegCloseKey(leaf);
  RegCloseKey(parent);
}

TEST_F(RegistryTest, DeleteIsRefusedWhileTheKeyHasSubKeysAndTakesItsValues) {
  HKEY parent = CreateKey(HKEY_CURRENT_USER, "Software");
  HKEY a = CreateKey(parent, "A");
  RegCloseKey(CreateKey(parent, "A\\B"));
  ASSERT_EQ(SetString(a, "Value", "old"), ERROR_SUCCESS);

  // The refusal must leave the key whole: its value is read back next, in case the values were
  // deleted before the sub-keys were checked.
  EXPECT_EQ(RegDeleteKeyA(parent, "A"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(QueryString(a, "Value"), "old");
  EXPECT_EQ(RegDeleteKeyA(parent, "a/b"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKeyA(parent, "A"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKeyA(parent, "A"), ERROR_FILE_NOT_FOUND);

  // The new A must start empty. If deletion left the old values behind and they were tied to the
  // new key, "Value" would be found here.
  HKEY again = CreateKey(parent, "A");
  LSTATUS status;
  QueryString(again, "Value", &status);
  EXPECT_EQ(status, ERROR_FILE_NOT_FOUND);

  // The predefined trees themselves are never deleted.
  EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, ""), ERROR_ACCESS_DENIED);
  // Deletion takes a null sub-key as a bad argument, unlike opening, where null means the key
  // itself. An empty string is accepted as a path and names the key itself.
  EXPECT_EQ(RegDeleteKeyA(parent, nullptr), ERROR_INVALID_PARAMETER);
  RegCloseKey(again);
  RegCloseKey(a);
  RegCloseKey(parent);
}

TEST_F(RegistryTest, KeyDeletedBehindAnOpenHandleIsReported) {
  HKEY parent = CreateKey(HKEY_CURRENT_USER, "Software");
  HKEY doomed = CreateKey(parent, "Doomed");
  ASSERT_EQ(SetString(doomed, "Value", "x"), ERROR_SUCCESS);
  ASSERT_EQ(RegDeleteKeyA(parent, "Doomed"), ERROR_SUCCESS);
  // A new key of the same name is another key: the old handle stays dead.
  HKEY successor = CreateKey(parent, "Doomed");

  DWORD size = 0;
  char name[64];
  HKEY child = nullptr;
  // The value is gone together with its key, and the status must name the greater loss:
  // ERROR_KEY_DELETED for a dead key, ERROR_FILE_NOT_FOUND for a living key without that value.
  EXPECT_EQ(RegQueryValueExA(doomed, "Value", nullptr, nullptr, nullptr, &size), ERROR_KEY_DELETED);
  EXPECT_EQ(SetString(doomed, "Value", "y"), ERROR_KEY_DELETED);
  EXPECT_EQ(RegDeleteValueA(doomed, "Value"), ERROR_KEY_DELETED);
  EXPECT_EQ(RegEnumKeyA(doomed, 0, name, sizeof name), ERROR_KEY_DELETED);
  EXPECT_EQ(
      RegCreateKeyExA(doomed, "Child", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &child, nullptr),
      ERROR_KEY_DELETED);
  // An empty path has no component to look up, so the existence of the key itself has to be
  // checked or this open would succeed.
  EXPECT_EQ(OpenKey(doomed, "", &child), ERROR_KEY_DELETED);
  // Closing concerns the handle and not the key, so it works after the key is gone and must still
  // be done.
  EXPECT_EQ(RegCloseKey(doomed), ERROR_SUCCESS);

  EXPECT_EQ(RegQueryValueExA(successor, "Value", nullptr, nullptr, nullptr, &size),
            ERROR_FILE_NOT_FOUND);
  RegCloseKey(successor);
  RegCloseKey(parent);
}

TEST_F(RegistryTest, BadHandlesAreRefused) {
  HKEY closed = CreateKey(HKEY_CURRENT_USER, "Software");
  ASSERT_EQ(RegCloseKey(closed), ERROR_SUCCESS);
  int local = 0;
  // Covers null, a handle already closed, a small number, the address of something else, all bits
  // set and a number near the predefined handles. The cast to LONG makes the last one negative, so
  // widening fills the upper bits: 0xFFFFFFFF80000003 with 64-bit pointers. Handles must be
  // recognised by value, since following a pointer such as 0x1234 would likely crash.
  const HKEY bad[] = {
      nullptr,
      closed,
      reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x1234)),
      reinterpret_cast<HKEY>(&local),
      reinterpret_cast<HKEY>(~static_cast<uintptr_t>(0)),
      reinterpret_cast<HKEY>(static_cast<uintptr_t>(static_cast<LONG>(0x80000003))),
  };
  for (HKEY key : bad) {
    SCOPED_TRACE(reinterpret_cast<uintptr_t>(key));
    HKEY result = nullptr;
    DWORD size = 0;
    char name[16];
    EXPECT_EQ(RegOpenKeyExA(key, "X", 0, KEY_READ, &result), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegCreateKeyExA(key, "X", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &result, nullptr),
              ERROR_INVALID_HANDLE);
    // Checked after both the open and the create, neither of which may hand out a handle when the
    // parent is bad.
    EXPECT_EQ(result, nullptr);
    EXPECT_EQ(RegQueryValueExA(key, "X", nullptr, nullptr, nullptr, &size), ERROR_INVALID_HANDLE);
    EXPECT_EQ(SetString(key, "X", "x"), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegDeleteValueA(key, "X"), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegEnumKeyA(key, 0, name, sizeof name), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegDeleteKeyA(key, "X"), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
  }
  // Predefined handles may be closed at no cost; they stay usable, as the next call shows for its
  // own tree.
  EXPECT_EQ(RegCloseKey(HKEY_LOCAL_MACHINE), ERROR_SUCCESS);
  EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software", 0, KEY_READ, nullptr),
            ERROR_INVALID_PARAMETER);
}

TEST_F(RegistryTest, HandlesWorkFromSeveralThreads) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    // t is captured by value because the loop changes it while the threads run. The threads race
    // to create the shared parent, then write below keys of their own, opening and closing a
    // handle in each of 50 rounds.
    threads.emplace_back([t] {
      std::string path = "Software\\Threads\\T" + std::to_string(t);
      for (int i = 0; i < 50; ++i) {
        HKEY key = CreateKey(HKEY_CURRENT_USER, path.c_str());
        EXPECT_EQ(SetString(key, "Round", std::to_string(i)), ERROR_SUCCESS);
        EXPECT_EQ(QueryString(key, "Round"), std::to_string(i));
        EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  HKEY parent = CreateKey(HKEY_CURRENT_USER, "Software\\Threads");
  // Eight sub-keys mean that the race made one parent and that no thread's key was lost or
  // doubled.
  EXPECT_EQ(EnumKeys(parent).size(), 8u);
  RegCloseKey(parent);
}

TEST_F(RegistryTest, EachOpenKeyKeepsTheStoreItWasOpenedIn) {
  HKEY first = CreateKey(HKEY_CURRENT_USER, "Software\\idxlib");
  std::string other = UseStore("other.db");
  HKEY second = CreateKey(HKEY_CURRENT_USER, "Software\\idxlib");
  // By now the predefined keys lead to other.db, but first was opened before the switch and must
  // still write to the original store. Both writes use the same path and name, so a mix-up would
  // overwrite one text with the other.
  ASSERT_EQ(SetString(first, "Store", "first"), ERROR_SUCCESS);
  ASSERT_EQ(SetString(second, "Store", "second"), ERROR_SUCCESS);
  EXPECT_TRUE(FileExists(other));

  registry_.Use(store_);
  HKEY reopened = CreateKey(HKEY_CURRENT_USER, "Software\\idxlib");
  EXPECT_EQ(QueryString(reopened, "Store"), "first");
  EXPECT_EQ(QueryString(second, "Store"), "second");
  RegCloseKey(reopened);
  RegCloseKey(second);
  RegCloseKey(first);
}

TEST_F(RegistryTest, StorePathFollowsTheEnvironment) {
  std::string config = folder_ + "/config";
  std::string home = folder_ + "/home";
  ASSERT_EQ(mkdir(home.c_str(), 0700), 0);
  idxlib_testing::ScopedEnv named("IDXLIB_REGISTRY", "");  // empty counts as unset
  idxlib_testing::ScopedEnv config_home("XDG_CONFIG_HOME", config);
  idxlib_testing::ScopedEnv home_folder("HOME", home);
  RegCloseKey(CreateKey(HKEY_CURRENT_USER, "Software"));
  EXPECT_TRUE(FileExists(config + "/idxlib/registry.db"));
  struct stat info;
  // Neither config nor its idxlib folder existed, so the store made both. The exact mode 0700
  // keeps other users out of the settings.
  ASSERT_EQ(stat((config + "/idxlib").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  config_home.Set(nullptr);
  RegCloseKey(CreateKey(HKEY_CURRENT_USER, "Software"));
  // HOME existed but .config did not, so this fallback has to create folders as well.
  EXPECT_TRUE(FileExists(home + "/.config/idxlib/registry.db"));

  config_home.Set("relative/config");  // invalid, ignored
  RegCloseKey(CreateKey(HKEY_CURRENT_USER, "Software"));
  // Had the relative path been accepted, a folder of this name would have appeared in the working
  // directory.
  EXPECT_FALSE(FileExists("relative"));
}

// Run in a child process by ValuesSurviveInANewProcess (re-executed test
// program); skipped when run on its own.
TEST_F(RegistryTest, ChildReadsValuesOfItsParent) {
  const char* parent_store = std::getenv(kChildCheckVariable);
  if (parent_store == nullptr) GTEST_SKIP() << "runs as the child of another test";
  // The child's fixture has made a fresh store of its own, so the test must switch to the parent's
  // before it opens a key.
  registry_.Use(parent_store);
  HKEY key = nullptr;
  ASSERT_EQ(OpenKey(HKEY_LOCAL_MACHINE, "Software\\idxlib\\Indexing", &key), ERROR_SUCCESS);
  EXPECT_EQ(QueryString(key, "Base Directory"), "/var/index");
  DWORD number = 0, size = sizeof number;
  EXPECT_EQ(RegQueryValueExA(key, "Show Scheduler", nullptr, nullptr,
                             reinterpret_cast<BYTE*>(&number), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(number, 1u);
  EXPECT_EQ(EnumKeys(key), (std::vector<std::string>{"Index Definitions"}));
  RegCloseKey(key);
}

TEST_F(RegistryTest, ValuesSurviveInANewProcess) {
  HKEY key = CreateKey(HKEY_LOCAL_MACHINE, "Software\\idxlib\\Indexing");
  ASSERT_EQ(SetString(key, "Base Directory", "/var/index"), ERROR_SUCCESS);
  DWORD one = 1;
  ASSERT_EQ(RegSetValueExA(key, "Show Scheduler", 0, REG_DWORD, reinterpret_cast<BYTE*>(&one),
                           sizeof one),
            ERROR_SUCCESS);
  RegCloseKey(CreateKey(key, "Index Definitions"));
  RegCloseKey(key);

  // Must live until posix_spawn returns: the environment list below stores a pointer into this
  // string, not a copy.
  std::string variable = std::string(kChildCheckVariable) + "=" + store_;
  std::vector<char*> env;
  for (char** e = environ; *e != nullptr; ++e) env.push_back(*e);
  env.push_back(const_cast<char*>(variable.c_str()));
  // The list has no count; a null pointer marks its end.
  env.push_back(nullptr);
  // The program's own path, not /proc/self/exe itself: under a memory
  // checker that link names the checker.
  char program[4096] = {};
  // readlink writes no terminating null. Offering one byte less than the zero-filled array keeps
  // the last byte zero, so the path is always terminated.
  ASSERT_GT(readlink("/proc/self/exe", program, sizeof program - 1), 0);
  char filter[] = "--gtest_filter=RegistryTest.ChildReadsValuesOfItsParent";
  char* argv[] = {program, filter, nullptr};
  pid_t child = 0;
  ASSERT_EQ(posix_spawn(&child, program, nullptr, nullptr, argv, env.data()), 0);
  EXPECT_EQ(idxlib_testing::WaitForExit(child), 0) << "the child did not read what the parent wrote";
}

// A process that wrote to the store leaves its changes in the database file
// as it ends, with the write-ahead log empty: the next process to open the
// store has no log to read back.
TEST_F(RegistryTest, AProcessThatEndsLeavesTheStoreLogEmpty) {
  // The store is named before the fork, so both processes use the same path, but it is not opened
  // here until the child has ended.
  const std::string store = UseStore("ended.db");
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    HKEY key = nullptr;
    bool made = RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\idxlib\\Ended", 0, nullptr, 0,
                                KEY_ALL_ACCESS, nullptr, &key, nullptr) == ERROR_SUCCESS &&
                SetString(key, "Value", "kept") == ERROR_SUCCESS;
    // std::exit runs exit handlers and static destructors, which the _exit in SetStringElsewhere
    // skips, so the process's own code can act as it ends.
    std::exit(made ? 0 : 1);
  }
  ASSERT_EQ(idxlib_testing::WaitForExit(child), 0);
  struct stat log;
  // SQLite keeps the write-ahead log beside the database under this suffix. A missing file is as
  // good as an empty one. The size is taken before this process opens the store, which could
  // itself change the log.
  if (stat((store + "-wal").c_str(), &log) == 0) {
    EXPECT_EQ(log.st_size, 0) << "the log still holds the child's changes";
  }
  HKEY key = nullptr;
  ASSERT_EQ(OpenKey(HKEY_CURRENT_USER, "Software\\idxlib\\Ended", &key), ERROR_SUCCESS);
  EXPECT_EQ(QueryString(key, "Value"), "kept");
  RegCloseKey(key);
}

// Stores `text` as value `name` of HKEY_CURRENT_USER\\`path` from a child
// process, with a connection of its own.
void SetStringElsewhere(const char* path, const char* name, const char* text) {
  // The parent waits for the child, so the change is in the store when this function returns. The
  // key must exist already, as the child opens it and does not create it.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    HKEY key = nullptr;
    bool set = RegOpenKeyExA(HKEY_CURRENT_USER, path, 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS &&
               SetString(key, name, text) == ERROR_SUCCESS;
    // Leaves at once, so the child does not run the exit handlers or flush the buffers that it
    // inherited from the test program.
    _exit(set ? 0 : 1);
  }
  ASSERT_EQ(idxlib_testing::WaitForExit(child), 0);
}

// The reads of a burst see the store as it was at the first of them; a
// change by this process, a read of another thread and the burst's end
// each let the reads after them see the store as it is.
TEST_F(RegistryTest, ReadsOfABurstSeeOneStateOfTheStoreUntilAChange) {
  const char* path = "Software\\idxlib\\Burst";
  HKEY key = CreateKey(HKEY_CURRENT_USER, path);
  ASSERT_EQ(SetString(key, "Value", "first"), ERROR_SUCCESS);

  W32_RegBeginReads();
  // The state is fixed by this first read, not by W32_RegBeginReads, so the child's later "second"
  // stays unseen until the shared read ends.
  EXPECT_EQ(QueryString(key, "Value"), "first");
  SetStringElsewhere(path, "Value", "second");
  EXPECT_EQ(QueryString(key, "Value"), "first") << "a burst's reads see one state";
  ASSERT_EQ(SetString(key, "Own", "mine"), ERROR_SUCCESS);
  // The write above ended the shared read, and this read starts a new one. From here the burst
  // sees "second", whatever other processes store next.
  EXPECT_EQ(QueryString(key, "Own"), "mine");
  EXPECT_EQ(QueryString(key, "Value"), "second") << "a change ends the shared read";

  SetStringElsewhere(path, "Value", "third");
  std::string seen_by_another_thread;
  // Reads in a thread outside the burst, which ends the shared read and sees "third". The join
  // comes before the string is compared, so the two threads never touch it together.
  std::thread([&] { seen_by_another_thread = QueryString(key, "Value"); }).join();
  EXPECT_EQ(seen_by_another_thread, "third");

  W32_RegBeginReads();  // nested: the burst ends with the outer end only
  W32_RegEndReads();
  // Starts a third shared read. Reading "third" once more after "fourth" was stored proves that
  // the inner end left the burst open.
  EXPECT_EQ(QueryString(key, "Value"), "third");
  SetStringElsewhere(path, "Value", "fourth");
  EXPECT_EQ(QueryString(key, "Value"), "third");
  W32_RegEndReads();
  EXPECT_EQ(QueryString(key, "Value"), "fourth") << "the burst's end ends the shared read";
  RegCloseKey(key);
}

// Opening keys that are there, also through RegCreateKeyExA, reads the store
// and waits for no writer: here another process holds the store's write
// lock all the while.
TEST_F(RegistryTest, ExistingKeysAreCreatedWhileAnotherProcessWrites) {
  HKEY made = CreateKey(HKEY_CURRENT_USER, "Software\\idxlib\\Held");
  RegCloseKey(made);
  // held tells the parent that the lock is taken; release makes the writer wait until the parent
  // is done.
  int held[2], release[2];
  ASSERT_EQ(pipe(held), 0);
  ASSERT_EQ(pipe(release), 0);
  pid_t writer = fork();
  ASSERT_GE(writer, 0);
  if (writer == 0) {
    close(held[0]);
    // The writer's own copy of this end would keep the pipe open, and its read below would then
    // never see the end of the stream.
    close(release[1]);
    sqlite3* db = nullptr;
    char done;
    // BEGIN IMMEDIATE takes the write lock at once, where a plain BEGIN would wait for the first
    // write.
    bool locked = sqlite3_open(store_.c_str(), &db) == SQLITE_OK &&
                  sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    // The lock is held while this read blocks. It returns 0 when the parent closes release, which
    // is the normal way out; only a negative result is an error.
    if (!locked || write(held[1], "w", 1) != 1 || read(release[0], &done, 1) < 0) _exit(1);
    _exit(0);
  }
  // With the parent's copy closed, a writer that dies early makes the read below return 0 and the
  // test fail, where it would otherwise hang.
  close(held[1]);
  close(release[0]);
  char ready = 0;
  ASSERT_EQ(read(held[0], &ready, 1), 1) << "the writer did not take the store's write lock";
  struct Case {
    const char* path;
    bool create;
  };
  // Covers a last level and a middle level through creation, and the plain open for comparison.
  for (const Case& c : {Case{"Software\\idxlib\\Held", true}, Case{"Software\\idxlib", true},
                        Case{"Software\\idxlib\\Held", false}}) {
    HKEY key = nullptr;
    DWORD disposition = 0;
    LSTATUS status = c.create ? RegCreateKeyExA(HKEY_CURRENT_USER, c.path, 0, nullptr, 0,
                                                KEY_ALL_ACCESS, nullptr, &key, &disposition)
                              : OpenKey(HKEY_CURRENT_USER, c.path, &key);
    EXPECT_EQ(status, ERROR_SUCCESS) << c.path;
    if (c.create) {
      EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY)) << c.path;
    }
    RegCloseKey(key);
  }
  // This is the signal for the writer to end; it must come before the wait, or both processes
  // would wait for each other.
  close(release[1]);
  close(held[0]);
  EXPECT_EQ(idxlib_testing::WaitForExit(writer), 0);
}

TEST_F(RegistryTest, ConcurrentWritersOfSeveralProcessesLoseNothing) {
  constexpr int kChildren = 8;
  constexpr int kValuesEach = 200;
  // The children start together on a store that does not exist yet, so they
  // also race to create it.
  int start[2];
  ASSERT_EQ(pipe(start), 0);
  std::vector<pid_t> children;
  for (int c = 0; c < kChildren; ++c) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // The start signal is the end of the stream, which comes once no process holds the write
      // end, so each child must give up its inherited copy.
      close(start[1]);
      char go;
      // Nothing is ever written, so 0 is the expected result. The exit codes 2 to 5 tell which
      // step of a child failed.
      if (read(start[0], &go, 1) != 0) _exit(2);
      HKEY key = nullptr;
      if (RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Shared", 0, nullptr, 0, KEY_ALL_ACCESS,
                          nullptr, &key, nullptr) != ERROR_SUCCESS) {
        _exit(3);
      }
      for (int i = 0; i < kValuesEach; ++i) {
        std::string name = "c" + std::to_string(c) + "v" + std::to_string(i);
        if (SetString(key, name.c_str(), name) != ERROR_SUCCESS) _exit(4);
        // True for i = 0, 50, 100 and 150: four nested keys per child, which mixes key creation
        // with the value writes of the others.
        if (i % 50 == 0) {
          std::string sub =
              "Software\\Shared\\Child" + std::to_string(c) + "\\" + std::to_string(i);
          HKEY child_key = nullptr;
          if (RegCreateKeyExA(HKEY_CURRENT_USER, sub.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &child_key, nullptr) != ERROR_SUCCESS) {
            _exit(5);
          }
          RegCloseKey(child_key);
        }
      }
      _exit(0);
    }
    children.push_back(pid);
  }
  close(start[0]);
  close(start[1]);  // releases every child at once
  for (pid_t pid : children) EXPECT_EQ(idxlib_testing::WaitForExit(pid), 0);

  HKEY key = nullptr;
  ASSERT_EQ(OpenKey(HKEY_CURRENT_USER, "Software\\Shared", &key), ERROR_SUCCESS);
  int missing = 0;
  for (int c = 0; c < kChildren; ++c) {
    for (int i = 0; i < kValuesEach; ++i) {
      std::string name = "c" + std::to_string(c) + "v" + std::to_string(i);
      LSTATUS status;
      // The text equals the name, as in "c3v17", so a value that holds another one's data counts
      // as missing too. In all 8 * 200 = 1600 values are checked.
      if (QueryString(key, name.c_str(), &status) != name) ++missing;
    }
  }
  EXPECT_EQ(missing, 0);
  // Counts the Child0 to Child7 keys directly below Shared; the numbered keys lie one level
  // deeper.
  EXPECT_EQ(EnumKeys(key).size(), static_cast<size_t>(kChildren));
  RegCloseKey(key);
}

TEST_F(RegistryTest, KeyOpenedBeforeForkKeepsWorkingInTheChild) {
  HKEY key = CreateKey(HKEY_CURRENT_USER, "Software\\Forked");
  HKEY doomed = CreateKey(key, "Doomed by the child");
  // The child uses the handle value it inherited. Its RegCloseKey acts on its own copy of the
  // process's memory, so the parent can go on using the same handle afterwards.
  ASSERT_EQ(idxlib_testing::RunInChild([key] {
              if (SetString(key, "From child", "child") != ERROR_SUCCESS) return 1;
              if (RegDeleteKeyA(key, "Doomed by the child") != ERROR_SUCCESS) return 2;
              return RegCloseKey(key) == ERROR_SUCCESS ? 0 : 3;
            }),
            0);
  EXPECT_EQ(QueryString(key, "From child"), "child");
  // The deletion took place in another process, so the status must come from the store and not
  // from anything remembered with the handle.
  EXPECT_EQ(SetString(doomed, "Late", "x"), ERROR_KEY_DELETED);
  RegCloseKey(doomed);
  RegCloseKey(key);
}

TEST_F(RegistryTest, DamagedStoreGivesAnErrorCode) {
  std::string garbage;
  // A fixed formula gives the same bytes in every run, starting 7, 138, 13, so a failure can be
  // repeated.
  for (int i = 0; i < 8192; ++i) garbage += static_cast<char>((i * 131 + 7) & 0xff);
  // These 16 bytes, null included, are the signature of a SQLite file. With them in front the
  // damage lies further in, so looking at the signature alone does not find it.
  const std::string header_then_garbage = std::string("SQLite format 3\0", 16) + garbage;
  const std::string* damaged[] = {&garbage, &header_then_garbage};
  for (const std::string* bytes : damaged) {
    // The sizes 8192 and 8208 make two file names, so the second round does not meet the first
    // round's file.
    std::string path = UseStore("damaged" + std::to_string(bytes->size()) + ".db");
    WriteFile(path, *bytes);
    HKEY key = nullptr;
    LSTATUS status = RegCreateKeyExA(HKEY_CURRENT_USER, "Software", 0, nullptr, 0, KEY_ALL_ACCESS,
                                     nullptr, &key, nullptr);
    EXPECT_EQ(status, ERROR_REGISTRY_CORRUPT);
    EXPECT_EQ(key, nullptr);
    DWORD size = 0;
    // Uses a predefined key without opening anything before, so the store's error has to come
    // through a read as well.
    EXPECT_EQ(RegQueryValueExA(HKEY_CURRENT_USER, "X", nullptr, nullptr, nullptr, &size),
              ERROR_REGISTRY_CORRUPT);
  }
}

// A database of another layout is refused when the store is opened, before
// any call reads or writes it.
TEST_F(RegistryTest, StoreOfAnotherLayoutIsRefusedAtItsOpen) {
  // The first layout has both tables, but its keys table has no parent column; the second has that
  // column but no key_values table.
  const char* const layouts[] = {
      "CREATE TABLE keys(id INTEGER PRIMARY KEY, name TEXT);"
      "CREATE TABLE key_values(key_id, name, type, data);",
      "CREATE TABLE keys(id INTEGER PRIMARY KEY, parent INTEGER, name TEXT);",
  };
  int number = 0;
  for (const char* layout : layouts) {
    std::string path = UseStore("other-layout" + std::to_string(++number) + ".db");
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, layout, nullptr, nullptr, nullptr), SQLITE_OK);
    // A new SQLite database has user_version 0. Setting 1 keeps the file from looking like one
    // that is still to be filled, so the refusal has to come from its tables.
    ASSERT_EQ(sqlite3_exec(db, "PRAGMA user_version = 1", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueExA(HKEY_CURRENT_USER, "X", nullptr, nullptr, nullptr, &size),
              ERROR_REGISTRY_CORRUPT)
        << layout;
  }
}

TEST_F(RegistryTest, UnusableStorePathGivesAnErrorCode) {
  std::string file = folder_ + "/plain-file";
  WriteFile(file, "not a folder");
  std::string folder = folder_ + "/a-folder";
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  std::string fifo = folder_ + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    std::string path;
    LSTATUS expected;
  };
  const Case cases[] = {
      {folder, ERROR_ACCESS_DENIED},                         // the store is a folder
      {file + "/registry.db", ERROR_PATH_NOT_FOUND},         // below a plain file
      {file + "/deeper/registry.db", ERROR_PATH_NOT_FOUND},  // folders cannot be made
      {fifo, ERROR_REGISTRY_IO_FAILED},                      // must not block
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    registry_.Use(c.path);
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              c.expected);
    EXPECT_EQ(key, nullptr);
    // Null data with size 0 passes the argument checks, so the call gets as far as the store and
    // reports the path's error, not ERROR_INVALID_PARAMETER.
    EXPECT_EQ(RegSetValueExA(HKEY_LOCAL_MACHINE, "X", 0, REG_BINARY, nullptr, 0), c.expected);
  }
}

TEST_F(RegistryTest, StoreInAFolderWithoutWriteRightIsRefused) {
  if (geteuid() == 0) GTEST_SKIP() << "file modes do not bind the superuser";
  std::string locked = folder_ + "/locked";
  // Mode 0500 lets the owner list and enter the folder but create nothing in it. The folder
  // exists, so the answer is ERROR_ACCESS_DENIED and not ERROR_PATH_NOT_FOUND.
  ASSERT_EQ(mkdir(locked.c_str(), 0500), 0);
  registry_.Use(locked + "/registry.db");
  HKEY key = nullptr;
  EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &key, nullptr),
            ERROR_ACCESS_DENIED);
  EXPECT_EQ(key, nullptr);
}

}  // namespace
