// The registry entries of definitions, with a store of the test's own.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "definitions/indexing_key.h"
#include "definitions/private_record.h"
#include "idxlib/idxlib.h"
#include "resources/string_ids.h"
#include "tests/test_support.h"
#include "win32/win32.h"

namespace {

namespace fs = std::filesystem;
using idxlib_test::LibraryInstance;
using idxlib_test::kDefinitionsKeyPath;
using idxlib_test::ReadRegistryValue;
using idxlib_test::RegistryKeyExists;
using idxlib_test::RegistryValue;
using idxlib_test::Text;

// Lists the definition keys through plain registry calls, not the library's own walk, so that
// tests can check the library against it. A missing definitions key and one without subkeys both
// give an empty list.
std::vector<std::string> DefinitionKeys() {
  std::vector<std::string> names;
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kDefinitionsKeyPath.c_str(), 0, KEY_READ, &key) !=
      ERROR_SUCCESS) {
    return names;
  }
  // A registry key name has at most 255 characters, so 256 bytes hold it with its null.
  char name[256];
  for (DWORD i = 0; RegEnumKeyA(key, i, name, sizeof(name)) == ERROR_SUCCESS; ++i) {
    names.push_back(name);
  }
  RegCloseKey(key);
  return names;
}

class DefinitionRegistryTest : public idxlib_test::IsolatedTest {
 protected:
  // A definition named `name` whose folder and file lie in the test folder.
  void Prepare(CIDXDEF* d, const char* name, const char* description = "About it") {
    d->ShortIndexName = name;
    d->IndexDescription = description;
    d->IndexLocation = folder_.path().c_str();
    // Prepare sets members only; nothing exists on disk or in the registry yet. The file lies
    // inside the index folder, so a full write works only because Reg_SetDataFileName makes the
    // folder before Ini_WriteDefinition writes the file.
    d->IndexDir = folder_.Path(name).c_str();
    d->DataFileName = folder_.Path(std::string(name) + "/def.ini").c_str();
  }
};

TEST_F(DefinitionRegistryTest, WriteMakesTheKeyTheFolderAndTheFile) {
  CIDXDEF d;
  Prepare(&d, "N1");
  ASSERT_NE(d.Reg_WriteDefinition(), 0);
  const std::string key = kDefinitionsKeyPath + "\\N1";
  const std::string file = folder_.Path("N1/def.ini");
  RegistryValue path = ReadRegistryValue(key, "N1");
  ASSERT_EQ(path.status, ERROR_SUCCESS);
  EXPECT_EQ(path.type, static_cast<DWORD>(REG_SZ));
  // Adding '\0' as a character makes it a counted byte of the string, so the comparison also
  // covers the stored length, one more than the path's.
  EXPECT_EQ(path.bytes, file + '\0');  // stored with its terminating null
  RegistryValue dir = ReadRegistryValue(key, "Index Location");
  ASSERT_EQ(dir.status, ERROR_SUCCESS);
  EXPECT_EQ(dir.type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(dir.bytes, folder_.Path("N1") + '\0');
  EXPECT_TRUE(fs::is_directory(folder_.Path("N1")));
  EXPECT_TRUE(fs::is_regular_file(file));

  // A second write replaces the values of the one key.
  d.DataFileName = folder_.Path("N1/other.ini").c_str();
  // The index folder exists by now; Reg_SetDataFileName must accept it as it is and not fail for
  // being unable to create it.
  ASSERT_NE(d.Reg_WriteDefinition(), 0);
  EXPECT_EQ(ReadRegistryValue(key, "N1").bytes, folder_.Path("N1/other.ini") + '\0');
  EXPECT_EQ(DefinitionKeys(), std::vector<std::string>{"N1"});
}

// Reg_SetDataFileName stores both values before it tries the folder, so a failure there leaves a
// key with its values behind and keeps Reg_WriteDefinition from going on to the file.
TEST_F(DefinitionRegistryTest, FolderWithoutParentFailsAfterBothValues) {
  CIDXDEF d;
  Prepare(&d, "N2");
  d.IndexDir = folder_.Path("missing/N2").c_str();
  // This file's own folder exists, so the file could be written; that it is missing below shows
  // that the step was not reached.
  d.DataFileName = folder_.Path("def.ini").c_str();
  EXPECT_EQ(d.Reg_WriteDefinition(), 0);
  const std::string key = kDefinitionsKeyPath + "\\N2";
  EXPECT_EQ(ReadRegistryValue(key, "N2").status, ERROR_SUCCESS);
  EXPECT_EQ(ReadRegistryValue(key, "Index Location").status, ERROR_SUCCESS);
  EXPECT_FALSE(fs::exists(folder_.Path("missing")));
  EXPECT_FALSE(fs::exists(folder_.Path("def.ini")));  // the file is not written

  // An empty folder is still stored, as a value of one byte, the null (0 + 1), although making the
  // folder then fails.
  d.IndexDir = "";
  EXPECT_EQ(d.Reg_SetDataFileName(), 0);
  EXPECT_EQ(ReadRegistryValue(key, "Index Location").bytes, std::string(1, '\0'));
}

TEST_F(DefinitionRegistryTest, ReadByNameAndByPosition) {
  // Written in the order B, c, A, so that the positions read below cannot simply follow the order
  // of creation.
  for (const char* name : {"B", "c", "A"}) {
    CIDXDEF d;
    Prepare(&d, name, (std::string("About ") + name).c_str());
    ASSERT_NE(d.Reg_WriteDefinition(), 0) << name;
  }
  CIDXDEF byname;
  ASSERT_NE(byname.Reg_ReadDefinition("B"), 0);
  EXPECT_EQ(Text(byname.ShortIndexName), "B");
  EXPECT_EQ(Text(byname.IndexDescription), "About B");
  EXPECT_EQ(Text(byname.DataFileName), folder_.Path("B/def.ini"));
  // The definition file holds no IndexDir; reading builds it from the index location in the file
  // and the short name.
  EXPECT_EQ(Text(byname.IndexDir), idxlib_testing::JoinPath(folder_.path(), "B"));

  // Positions follow the registry's order, without regard to case.
  std::vector<std::string> seen;
  unsigned int index = 0;
  // A position without a key ends the loop, so index finishes at 3 after the positions 0, 1 and 2.
  // The one definition is reused, and each read that works replaces its short name.
  for (CIDXDEF d; d.Reg_ReadDefinition(index) != 0; ++index) seen.push_back(Text(d.ShortIndexName));
  EXPECT_EQ(seen, (std::vector<std::string>{"A", "B", "c"}));
  CIDXDEF past;
  EXPECT_EQ(past.Reg_ReadDefinition(3u), 0);
  // The largest position must fail like any other past the end, and not wrap round to a key that
  // exists.
  EXPECT_EQ(past.Reg_ReadDefinition(0xFFFFFFFFu), 0);
}

TEST_F(DefinitionRegistryTest, UnknownNamesFailAndLeaveNoKeyBehind) {
  CIDXDEF d;
  d.ShortIndexName = "keep";
  // Reading opens existing keys only, so asking for an unknown name creates nothing.
  // ShortIndexName is assigned only once a file path was found, which is why "keep" survives.
  EXPECT_EQ(d.Reg_ReadDefinition("NOPE"), 0);
  EXPECT_EQ(d.Reg_GetDataFileName("NOPE"), 0);
  EXPECT_EQ(INDEXDEF_Reg_ReadDefinition(&d, "NOPE"), 0);
  EXPECT_EQ(Text(d.ShortIndexName), "keep");
  EXPECT_FALSE(RegistryKeyExists(kDefinitionsKeyPath + "\\NOPE"));
  CIDXDEF none;
  // The suffix matters: a plain 0 converts equally well to a null name and to a position, and the
  // call would be ambiguous.
  EXPECT_EQ(none.Reg_ReadDefinition(0u), 0);  // no definitions at all

  // A key without its file-path value is not a definition.
  HKEY key = idxlib::Reg_OpenIndexingKey(LibraryInstance(), MAKEINTRESOURCEA(502), "Bare", nullptr);
  ASSERT_NE(key, nullptr);
  idxlib::Reg_CloseIndexingKey(key);
  EXPECT_EQ(d.Reg_ReadDefinition("Bare"), 0);
  // Position 0 is the key "Bare" itself, so the walk by position finds a name and then fails on
  // the missing path, just as the read by name does.
  EXPECT_EQ(d.Reg_ReadDefinition(0u), 0);
  EXPECT_EQ(Text(d.ShortIndexName), "keep");
}

TEST_F(DefinitionRegistryTest, FlatReadFillsTheHandle) {
  CIDXDEF d;
  Prepare(&d, "Flat", "Read through C");
  ASSERT_NE(d.Reg_WriteDefinition(), 0);
  CIDXDEF* handle = INDEXDEF_New();
  ASSERT_NE(handle, nullptr);
  EXPECT_NE(INDEXDEF_Reg_ReadDefinition(handle, "Flat"), 0);
  EXPECT_STREQ(INDEXDEF_GetIndexDescription(handle), "Read through C");
  INDEXDEF_Delete(handle);
}

// Covers the three results of deleting: 1 without a definitions key, 1 when the name's key is
// removed, and 0 when the definitions key is there but the name's key is not.
TEST_F(DefinitionRegistryTest, DeleteRemovesTheKeyOnly) {
  CIDXDEF d;
  Prepare(&d, "Gone");
  // No definitions key yet: nothing to delete, which counts as done.
  EXPECT_EQ(d.Reg_DeleteDefinition(), 1);
  ASSERT_NE(d.Reg_WriteDefinition(), 0);
  EXPECT_EQ(d.Reg_DeleteDefinition(), 1);
  EXPECT_FALSE(RegistryKeyExists(kDefinitionsKeyPath + "\\Gone"));
  EXPECT_TRUE(fs::exists(folder_.Path("Gone/def.ini")));  // file and folder stay
  // The definitions key exists now; a name without a key fails.
  EXPECT_EQ(d.Reg_DeleteDefinition(), 0);
}

TEST_F(DefinitionRegistryTest, PartsByIdAndByTextOpenTheSameKey) {
  HINSTANCE instance = LibraryInstance();
  HKEY by_id = idxlib::Reg_OpenIndexingKey(instance, MAKEINTRESOURCEA(502), "K", nullptr);
  ASSERT_NE(by_id, nullptr);
  // A value set through one handle and read through the other proves that both opened the same
  // key; two open handles alone would not.
  const DWORD mark = 42;
  ASSERT_EQ(RegSetValueExA(by_id, "mark", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&mark),
                           sizeof(mark)),
            ERROR_SUCCESS);
  idxlib::Reg_CloseIndexingKey(by_id);

  HKEY by_text = idxlib::Reg_OpenIndexingKey(instance, "Index Definitions", "K", nullptr);
  ASSERT_NE(by_text, nullptr);
  DWORD read = 0;
  DWORD size = sizeof(read);
  EXPECT_EQ(RegQueryValueExA(by_text, "mark", nullptr, nullptr, reinterpret_cast<BYTE*>(&read),
                             &size),
            ERROR_SUCCESS);
  EXPECT_EQ(read, mark);
  idxlib::Reg_CloseIndexingKey(by_text);
  EXPECT_TRUE(RegistryKeyExists(kDefinitionsKeyPath + "\\K"));

  EXPECT_EQ(idxlib::Reg_OpenIndexingKey(nullptr, nullptr, nullptr, nullptr), nullptr);
  idxlib::Reg_CloseIndexingKey(nullptr);
}

// Names that could leave their folder or split into several keys.
const char* const kHostileNames[] = {"", ".", "..", "a/b", "a\\b", "a\nb", "\x01", "..\\..", "../x"};

TEST_F(DefinitionRegistryTest, HostileShortNamesNeverReachRegistryOrFiles) {
  // The definitions key does not exist in this test, and it must still not exist after the loop:
  // each name has to be refused before a call that would create it.
  for (const char* name : kHostileNames) {
    // PrintToString shows line breaks and control characters as escapes, so a failing name can be
    // told from the others.
    SCOPED_TRACE(testing::PrintToString(std::string(name)));
    CIDXDEF d;
    EXPECT_EQ(d.Reg_GetDataFileName(name), 0);
    EXPECT_EQ(d.Reg_ReadDefinition(name), 0);
    EXPECT_EQ(INDEXDEF_Reg_ReadDefinition(&d, name), 0);
    // All other members are usable, so the short name set next is the only ground for a refusal.
    // The folder "made" would appear if Reg_SetDataFileName got past its check.
    Prepare(&d, "x");
    d.ShortIndexName = name;
    d.IndexDir = folder_.Path("made").c_str();
    EXPECT_EQ(d.Reg_SetDataFileName(), 0);
    EXPECT_EQ(d.Reg_WriteDefinition(), 0);
    // The name is checked before the key is opened; a usable name would give 1 here, as there is
    // no definitions key.
    EXPECT_EQ(d.Reg_DeleteDefinition(), 0);
    // Read from a file, such a name makes no usable definition either.
    d.DataFileName = folder_.Path("missing.ini").c_str();
    EXPECT_EQ(d.Ini_ReadDefinition(), 0);
  }
  EXPECT_FALSE(RegistryKeyExists(kDefinitionsKeyPath));
  EXPECT_FALSE(fs::exists(folder_.Path("made")));
  EXPECT_EQ(CIDXDEF().Reg_ReadDefinition(static_cast<const char*>(nullptr)), 0);
}

TEST_F(DefinitionRegistryTest, HostileNameFoundByEnumerationIsRefused) {
  // Written behind the library's back by some other program.
  const std::string file = folder_.Path("def.ini");
  // The hex escape ends at the "n", which is no hex digit; a letter from a to f in its place would
  // become part of the character's code.
  ASSERT_EQ(idxlib_test::WriteRegistryValue(kDefinitionsKeyPath + "\\bad\x01name", "bad\x01name",
                                            REG_SZ, file + '\0'),
            ERROR_SUCCESS);
  CIDXDEF d;
  EXPECT_EQ(d.Reg_ReadDefinition(0u), 0);
  EXPECT_EQ(d.ShortIndexName.GetStrLen(), 0u);
  // The entry does hold a path, so an empty DataFileName shows that the name was refused before
  // its value was read.
  EXPECT_EQ(d.DataFileName.GetStrLen(), 0u);
}

TEST_F(DefinitionRegistryTest, UnusableStoreFailsEverythingButDelete) {
  if (!idxlib_testing::kRegistryIsAStoreFile) GTEST_SKIP() << "the registry is the system's";
  // A folder is no store: every key open fails.
  idxlib_testing::SetVariable("IDXLIB_REGISTRY", folder_.path().c_str());
  CIDXDEF d;
  Prepare(&d, "S");
  EXPECT_EQ(d.Reg_WriteDefinition(), 0);
  // Without a definitions key to write to, Reg_SetDataFileName returns before it makes the folder.
  EXPECT_FALSE(fs::exists(folder_.Path("S")));
  EXPECT_EQ(d.Reg_ReadDefinition("S"), 0);
  EXPECT_EQ(d.Reg_ReadDefinition(0u), 0);
  EXPECT_EQ(d.Reg_DeleteDefinition(), 1);  // nothing that could be deleted
  EXPECT_EQ(IDXUTIL_ShowScheduler(), 0);
}

TEST_F(DefinitionRegistryTest, InvalidDefinitionsAreRefusedByEveryMember) {
  struct Damage {
    const char* name;
    bool null_record;
  };
  for (const Damage damage : {Damage{"null private record", true}, Damage{"damaged signature", false}}) {
    SCOPED_TRACE(damage.name);
    CIDXDEF d;
    Prepare(&d, "Inv");
    d.IndexDescription = "abc";
    // Kept so that the record can be put back before d goes out of scope and its destructor runs.
    // The checks in between are EXPECT, not ASSERT, since an ASSERT that failed would return
    // before the repair.
    IDXPRIVATE* saved = d.Private;
    if (damage.null_record) {
      d.Private = nullptr;
    } else {
      d.Private->Signature = 0;
    }
    EXPECT_EQ(d.IsValid(), 0);
    EXPECT_EQ(d.GetShortIndexName(nullptr).GetStrLen(), 0u);
    EXPECT_EQ(d.GetShortIndexName("abc").GetStrLen(), 0u);
    EXPECT_EQ(d.Ini_WriteDefinition(), 0);
    EXPECT_EQ(d.Ini_ReadDefinition(), 0);
    EXPECT_EQ(d.Reg_SetDataFileName(), 0);
    EXPECT_EQ(d.Reg_WriteDefinition(), 0);
    EXPECT_EQ(d.Reg_GetDataFileName("Inv"), 0);
    EXPECT_EQ(d.Reg_ReadDefinition("Inv"), 0);
    EXPECT_EQ(d.Reg_ReadDefinition(0u), 0);
    // Validity is checked first: a valid definition would get 1 here, because no definitions key
    // exists.
    EXPECT_EQ(d.Reg_DeleteDefinition(), 0);
    // A refused read must leave the members as they were.
    EXPECT_EQ(Text(d.ShortIndexName), "Inv");
    EXPECT_EQ(Text(d.IndexDescription), "abc");
    d.Private = saved;
    // Needed only after the damaged signature; in the other case it stores the value that is
    // already there.
    d.Private->Signature = idxlib::kDefinitionSignature;
  }
  EXPECT_FALSE(RegistryKeyExists(kDefinitionsKeyPath));
  EXPECT_FALSE(fs::exists(folder_.Path("Inv")));
}

}  // namespace
