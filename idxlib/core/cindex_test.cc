// The index handle: its states by engine variant, the engine start and stop,
// the engine message mapping, the teardown and the plain functions.
#include "idxlib/cindex.h"

#include <cstring>
#include <string>

#include "core/engine_context.h"
#include "core/engine_message_handler.h"
#include "core/test_engine_fixture.h"
#include "idxlib/idxlib_c.h"

namespace idxlib_test {
namespace {

using HandleTest = EngineTest;

// An engine variant and the handle state it must lead to. Validity and a running engine are
// separate: a handle whose engine refuses to start is still valid.
struct VariantCase {
  const char* variant;
  bool valid;
  bool initialized;
  int init_calls;  // _dtssDoInit calls made by the constructor
};

class HandleStateTest : public EngineTest, public ::testing::WithParamInterface<VariantCase> {
 protected:
  const char* Variant() const override { return GetParam().variant; }
};

TEST_P(HandleStateTest, EngineVariantDecidesTheState) {
  const VariantCase& c = GetParam();
  CINDEX index;
  EXPECT_EQ(index.IsValid(), c.valid ? 1 : 0);
  EXPECT_EQ(index.IsEngineInitialized(), c.initialized ? 1 : 0);
  EXPECT_EQ(log_->initCalls, c.init_calls);

  // A second start reports the engine's 301 message through the handler
  // when the engine was found, and nothing at all when it was not.
  if (index.context != nullptr) index.context->jobResult = 77;
  // The 77 set before this call is a marker: if it is still there afterwards, the message handler
  // did not run. For a running engine this call is a stop followed by a new start.
  int restarted = index.InitEngine(1);
  EXPECT_EQ(restarted, c.initialized ? 1 : 0);
  if (!c.initialized) {
    // InitEngine returns on an invalid handle before it loads the message, so 77 stays. On a valid
    // one the failed start goes through the handler, which sets 1.
    EXPECT_EQ(index.context->jobResult, c.valid ? 1 : 77);
  }
}

// Without the debug log entry the handle still works, without the delete entry it is invalid.
// "version3" fails the version check, which comes before doInit, hence 0 calls; "fail_init" gets
// its one call and fails by the result. The variant doubles as the test name, so it may hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Variants, HandleStateTest,
                         ::testing::Values(VariantCase{"complete", true, true, 1},
                                           VariantCase{"no_debug_log", true, true, 1},
                                           VariantCase{"no_delete_index", false, false, 0},
                                           VariantCase{"version3", true, false, 0},
                                           VariantCase{"fail_init", true, false, 1}),
                         [](const auto& info) { return std::string(info.param.variant); });

class MissingEntryTest : public EngineTest {
 protected:
  const char* Variant() const override { return "no_delete_index"; }
};

TEST_F(MissingEntryTest, EveryOperationOfAnInvalidHandleFails) {
  // The index is registered, so the calls that take ALPHA cannot fail merely because its name is
  // unknown.
  Register("ALPHA");
  CIDXDEF definition = Definition("ALPHA");
  CINDEX* index = INDEX_New();
  ASSERT_NE(index, nullptr);
  EXPECT_EQ(INDEX_IsValid(index), 0);
  EXPECT_EQ(index->UninitEngine(), 0);
  EXPECT_EQ(index->CreateIndexFile(definition), CINDEXERR_FAILED);
  EXPECT_EQ(index->UpdateIndexFile(definition), CINDEXERR_FAILED);
  EXPECT_EQ(index->RebuildIndexFile(definition), CINDEXERR_FAILED);
  EXPECT_EQ(index->DeleteIndexFile("ALPHA"), CINDEXERR_FAILED);
  EXPECT_EQ(index->CheckIndexFile(definition, nullptr, 0), CINDEXERR_FAILED);
  EXPECT_EQ(index->CreateIndex("A", root_.c_str(), "*.*", "x", 1, 0, 0), CINDEXERR_FAILED);
  EXPECT_EQ(index->AddFiles("A", root_.c_str(), "*.*", "x", 1), CINDEXERR_FAILED);
  EXPECT_EQ(index->TextSearch("a", 0, "ALPHA", nullptr, nullptr, nullptr, nullptr, nullptr),
            CINDEXERR_FAILED);
  EXPECT_EQ(index->FindIndexByFileInfo("a.txt", root_.c_str(), nullptr, 0), CINDEXERR_FAILED);
  EXPECT_EQ(INDEX_SetCallbacks(index, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                               nullptr),
            0);
  // The constructor's InitEngine gave up at the validity check, so the engine was not even asked
  // for its version.
  EXPECT_EQ(log_->versionCalls, 0);
  EXPECT_EQ(log_->indexJobCalls + log_->searchJobCalls, 0);
  // The registry entry is untouched.
  CIDXDEF read;
  EXPECT_TRUE(read.Reg_ReadDefinition("ALPHA"));
  INDEX_Delete(index);
}

TEST_F(HandleTest, InitRecordCarriesFoldersAndCallbacks) {
  CINDEX index;
  ASSERT_EQ(index.IsEngineInitialized(), 1);
  const idxengine::EngineInitRecord& record = log_->init;
  EXPECT_EQ(record.size, idxengine::kInitRecordSize);
  // StartEngine puts both folders through GetShortPathNameA, so the spelling may differ from base_
  // and the paths are compared as places, not as strings.
  EXPECT_TRUE(idxlib_testing::SamePath(record.indexBaseDir, base_));
  CSTRING library;
  ASSERT_NE(library.GetModuleFileNameA(LibraryInstance()), 0);
  EXPECT_TRUE(idxlib_testing::SamePath(record.libraryDir,
                                       fs::path(Text(library)).parent_path().string()));
  // Packed fields are copied out before they are compared.
  void* user_data = record.userData;
  idxengine::EngineConfirmCallback confirm = record.confirm;
  idxengine::EngineMessageHandler handler = record.messageHandler;
  idxengine::EngineNotifyCallback notify1 = record.notify1;
  idxengine::EngineNotifyCallback notify2 = record.notify2;
  // The user data is the context and not the CINDEX, and the callbacks below are called with it
  // just as the engine would do.
  EXPECT_EQ(user_data, index.context);
  ASSERT_NE(confirm, nullptr);
  EXPECT_EQ(confirm(user_data, "replace?"), 6);
  ASSERT_NE(handler, nullptr);
  // The number after the first three characters is 5, which maps to -7. Finding it in the context
  // shows that the handler works through the user data.
  handler(user_data, "ERR5 disk full");
  EXPECT_EQ(index.context->jobResult, -7);
  ASSERT_NE(notify1, nullptr);
  ASSERT_NE(notify2, nullptr);
  // Both notify fields hold the same function; the calls only have to return.
  notify1(user_data, "x");
  notify2(user_data, "x");
}

TEST_F(HandleTest, StartMakesAMissingBaseDirectory) {
  std::string nested = root_ + "/new/level/base";
  // The base directory has to be set before the handle is made, because the constructor already
  // starts the engine and reads it then. Several levels are missing, so the whole chain must be
  // created.
  ASSERT_TRUE(CIDXREG().SetIndexBaseDir(nested.c_str()));
  CINDEX index;
  EXPECT_EQ(index.IsEngineInitialized(), 1);
  EXPECT_TRUE(fs::is_directory(nested));
}

TEST_F(HandleTest, BaseDirectoryTooLongForTheEngineFailsTheStart) {
  // A cut path would name another folder.
  std::string deep = root_;
  while (deep.size() < 600) deep += "/level_of_forty_characters_for_the_path_";
  // The path now has at least 600 bytes, but each added folder name has only 39, so it is the
  // whole that is too long and not a single name.
  ASSERT_TRUE(CIDXREG().SetIndexBaseDir(deep.c_str()));
  CINDEX index;
  // Only the start fails, and it does so before doInit; the handle keeps its usable context and
  // stays valid.
  EXPECT_EQ(index.IsValid(), 1);
  EXPECT_EQ(index.IsEngineInitialized(), 0);
  EXPECT_EQ(log_->initCalls, 0);
}

TEST_F(HandleTest, InitTwiceStopsThenStartsAndUninitStopsOnce) {
  CINDEX index;
  ASSERT_EQ(index.InitEngine(1), 1);
  // The constructor made the first start. InitEngine stops that engine and starts it again: one
  // shutdown, two inits.
  EXPECT_EQ(log_->shutDownCalls, 1);
  EXPECT_EQ(log_->initCalls, 2);
  EXPECT_EQ(index.UninitEngine(), 1);
  // The first stop cleared the initialized flag, so the second returns 0 without calling the
  // engine.
  EXPECT_EQ(index.UninitEngine(), 0);
  EXPECT_EQ(log_->shutDownCalls, 2);
  EXPECT_EQ(index.IsEngineInitialized(), 0);
  EXPECT_EQ(index.IsValid(), 1);
}

TEST_F(HandleTest, ListPathsStayWhileTheEngineGetsTheNewBaseDirectory) {
  CINDEX index;
  std::string moved = root_ + "/moved";
  ASSERT_TRUE(CIDXREG().SetIndexBaseDir(moved.c_str()));
  // The restart reads the base directory from the registry again for the init record, while the
  // list files keep the paths given to them when the handle was made.
  ASSERT_EQ(index.InitEngine(1), 1);
  EXPECT_TRUE(idxlib_testing::SamePath(log_->init.indexBaseDir, moved));
  for (const char* path : {(const char*)index.context->locationListPath,
                           (const char*)index.context->listingListPath,
                           (const char*)index.context->resultsListPath}) {
    EXPECT_TRUE(idxlib_testing::SamePath(fs::path(path).parent_path().string(), base_));
  }
}

// Every handle, of this process or another, names list files of its own in
// the shared base directory and holds them, so that another handle's
// teardown (which clears the list files of ended processes there) leaves
// them alone.
TEST_F(HandleTest, ListFilesBelongToOneHandle) {
  CINDEX first;
  const std::string listing = std::string(first.context->listingListPath);
  const std::string prefix = idxlib_testing::JoinPath(
      base_, "listing-" + std::to_string(idxlib_testing::ProcessId()) + "-");
  // The stored path may be in its short form, so it is made long before the test that it starts
  // with the prefix.
  EXPECT_EQ(idxlib_testing::LongPath(listing).compare(0, prefix.size(), prefix), 0) << listing;
  EXPECT_EQ(fs::path(listing).extension(), ".lst");
  const std::string stale = base_ + "/listing-4000000000-1.lst";  // of no live process
  WriteFileBytes(stale, "x");
  {
    CINDEX second;
    // Both handles belong to one process and share its id, so the number after the id has to tell
    // their files apart.
    EXPECT_NE(std::string(second.context->listingListPath), listing);
    EXPECT_NE(std::string(second.context->locationListPath),
              std::string(first.context->locationListPath));
  }
  // The second handle is gone at the end of its block, and its teardown has run by now.
  EXPECT_FALSE(fs::exists(stale));
  for (const char* path : {(const char*)first.context->locationListPath,
                           (const char*)first.context->listingListPath,
                           (const char*)first.context->resultsListPath}) {
    EXPECT_TRUE(fs::exists(path)) << path;
  }
}

// The base directory may be any folder of the user's: the teardown takes
// only the names of our own files there.
TEST_F(HandleTest, TeardownCleansOnlyOurFilesFromTheBaseDirectory) {
  const char* removed[] = {"listing-4000000000-1.lst", "results-1-2.lst", "location-3-30.lst",
                           "ixlib.ilb", "~idxlib-5-1.tmp", "~idxlib-5-1-s2.tmp-wal"};
  // Near misses of the names above: "listing-1.lst" lacks the second number, "listing-a-1.lst" has
  // a letter in place of the first, and "listing-1-2.lst.bak" goes on after the extension.
  const char* kept[] = {"keep.txt", "ixlib.ilb.bak", "lst",         "a.lst",
                        "listing.lst", "other.LST", "job.tmp",     "scratch.TMP",
                        "listing-1.lst", "listing-a-1.lst", "listing-1-2.lst.bak", "XTMP/mine.dat"};
  {
    // The files are written after the handle is made, so what happens to them is the work of the
    // teardown at the end of the block.
    CINDEX index;
    fs::create_directories(base_ + "/XTMP");
    for (const char* name : removed) WriteFileBytes(base_ + "/" + name, "x");
    for (const char* name : kept) WriteFileBytes(base_ + "/" + name, "x");
    WriteFileBytes(base_ + "/XTMP/~idxlib-7.tmp", "x");
    fs::create_directories(base_ + "/ALPHA");
    WriteFileBytes(base_ + "/ALPHA/~idxlib-8.tmp", "x");
  }
  EXPECT_EQ(log_->shutDownCalls, 1);
  for (const char* name : removed) EXPECT_FALSE(fs::exists(base_ + "/" + name)) << name;
  for (const char* name : kept) EXPECT_TRUE(fs::exists(base_ + "/" + name)) << name;
  // XTMP is entered and its scratch file removed, but the folder stays because mine.dat is still
  // in it.
  EXPECT_FALSE(fs::exists(base_ + "/XTMP/~idxlib-7.tmp"));
  EXPECT_TRUE(fs::exists(base_ + "/ALPHA/~idxlib-8.tmp"));  // no descent into index folders

  // Scratch alone in XTMP: the folder goes with it.
  {
    CINDEX index;
    fs::remove(base_ + "/XTMP/mine.dat");
    WriteFileBytes(base_ + "/XTMP/~idxlib-9.tmp", "x");
  }
  EXPECT_FALSE(fs::exists(base_ + "/XTMP"));
}

TEST_F(HandleTest, MessageNumberDecidesTheJobResult) {
  struct Case {
    const char* text;
    int32_t result;
  };
  // The number is looked for after the first three characters, whatever these are. Blanks before
  // it are skipped ("xyz  5" is 5) and it ends at the next blank ("xyz 7 1" is 7). Text without a
  // number there gives 1, a number without a mapping, such as 9 or 12345678, gives 0.
  const Case cases[] = {
      {"ERR1 busy", -3}, {"ERR2", -6},   {"ERR3", -5},        {"ERR4", 4},
      {"ERR5", -7},      {"ERR6", -2},   {"ERR7", -4},        {"ERR8", -5},
      {"ERR9", 0},       {"ERR0", 0},    {"ERR", 1},          {"ab", 1},
      {"abcdefg", 1},    {"xyz  5", -7}, {"xyz12345678", 0},  {"xyz 7 1", -4},
  };
  CINDEX index;
  for (const Case& c : cases) {
    // No case expects 99, so a result left over from the case before cannot pass for a new one.
    index.context->jobResult = 99;
    idxlib::EngineMessageHandler(index.context, c.text);
    EXPECT_EQ(index.context->jobResult, c.result) << c.text;
  }
  // Nothing happens without a usable context or text.
  index.context->jobResult = 99;
  idxlib::EngineMessageHandler(index.context, "");
  idxlib::EngineMessageHandler(index.context, nullptr);
  EXPECT_EQ(index.context->jobResult, 99);
  // A zeroed block of the full size of a context can be read throughout, so it has to be refused
  // for its content and not for its address.
  char garbage[sizeof(IDXENGINECONTEXT)] = {};
  idxlib::EngineMessageHandler(garbage, "ERR5");
  idxlib::EngineMessageHandler(nullptr, "ERR5");
}

TEST(EngineFields, TextsAreCutAndPathsThatDoNotFitAreRefused) {
  struct Case {
    const char* text;
    bool path_fits;
    const char* as_text;  // the field after CopyTextField
  };
  const Case cases[] = {
      {"abc", true, "abc"},      {"abcd", true, "abcd"}, {"abcde", false, "abcd"},
      {"", true, ""},            {nullptr, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text != nullptr ? c.text : "<null>");
    // The functions are told 5 bytes, which is room for four characters and the terminator: "abcd"
    // fits, "abcde" does not. The sixth byte lies outside the field they may write.
    char field[6] = "#####";
    EXPECT_EQ(idxlib::CopyPathField(field, 5, c.text), c.path_fits);
    // A refused path leaves an empty field, not a cut one. The null text counts as refused, so it
    // is not itself compared here.
    EXPECT_STREQ(field, c.path_fits ? c.text : "");
    EXPECT_EQ(field[5], '\0');
    // Filled again, terminator included, so that the result of the path copy cannot pass for that
    // of the text copy.
    std::memcpy(field, "#####", 6);
    idxlib::CopyTextField(field, 5, c.text);
    EXPECT_STREQ(field, c.as_text);
  }
  // A field without room is left alone.
  char none = '#';
  // With a size of 0 even a terminator would land outside the field, so nothing at all may be
  // written.
  EXPECT_FALSE(idxlib::CopyPathField(&none, 0, "a"));
  idxlib::CopyTextField(&none, 0, "a");
  EXPECT_EQ(none, '#');
}

TEST_F(HandleTest, PlainFunctionsCheckTheirHandle) {
  INDEX_Delete(nullptr);
  EXPECT_EQ(INDEX_IsValid(nullptr), 0);
  EXPECT_EQ(INDEX_TextSearch(nullptr, "a", 0, "A"), CINDEXERR_FAILED);
  EXPECT_EQ(INDEX_FindIndexByFileInfo(nullptr, "a", "b", nullptr, 0), CINDEXERR_FAILED);
  CINDEX* index = INDEX_New();
  ASSERT_NE(index, nullptr);
  EXPECT_EQ(INDEX_IsValid(index), 1);
  // The plain search has no restriction, so it needs index names.
  EXPECT_EQ(INDEX_TextSearch(index, "a", 0, nullptr), CINDEXERR_FAILED);
  // The call failed before a search job reached the engine.
  EXPECT_EQ(log_->searchJobCalls, 0);
  INDEX_Delete(index);
  // Deleting the null handle above did not count; the real one stops its running engine once, in
  // the destructor, before the context is torn down.
  EXPECT_EQ(log_->shutDownCalls, 1);
}

}  // namespace
}  // namespace idxlib_test
