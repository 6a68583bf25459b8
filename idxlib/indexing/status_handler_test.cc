// The engine's status path: codes, answers, cancel latch, callback records,
// file-type names and the host's callback setters.
#include "indexing/status_handler.h"

#include <cstring>
#include <string>
#include <vector>

#include "core/engine_context.h"
#include "core/test_engine_fixture.h"
#include "idxlib/cindex.h"
#include "baseutil/util.h"
#include "win32/errors.h"
#include "win32/registry.h"
#include "win32/window.h"

namespace idxlib_test {
namespace {

using idxengine::EngineProgressRecord;
using idxengine::EngineStatusMessage;

// What the host's callbacks saw.
struct Seen {
  // Held as strings because FileFound sets filePath back to null after the call; a kept pointer
  // could not be relied on later.
  std::vector<std::string> files;
  std::vector<int32_t> file_values;
  std::vector<std::string> searches;
  std::vector<int32_t> search_flags;
  std::vector<_CINDEX_IPROGRESS_CBDATA> progress;
  std::vector<std::string> descriptions;
  int idle_calls = 0;
  // FromCall turns 0 into -2 (stop) and any other value into 0 (go on), so the default 1 lets a
  // job continue.
  int answer = 1;  // what every callback returns
};

// The record copy is shallow: its text pointers still lead to the sender's strings. The
// description is copied as text at once, and a null one becomes "<null>" so that it differs from
// an empty one.
int OnProgress(_CINDEX_IPROGRESS_CBDATA* data, void* user) {
  auto* seen = static_cast<Seen*>(user);
  seen->progress.push_back(*data);
  seen->descriptions.push_back(data->indexDescription ? data->indexDescription : "<null>");
  return seen->answer;
}
int OnSearch(_CINDEX_SPROGRESS_CBDATA* data, void* user) {
  auto* seen = static_cast<Seen*>(user);
  seen->searches.push_back(data->searchText ? data->searchText : "<null>");
  seen->search_flags.push_back(data->searchFlag);
  return seen->answer;
}
// No null test is needed for filePath: FileFound puts an empty text in place of a null one before
// it calls the host.
int OnFound(_CINDEX_SFILEFOUND_CBDATA* data, void* user) {
  auto* seen = static_cast<Seen*>(user);
  seen->files.push_back(data->filePath);
  seen->file_values.push_back(data->fileValue);
  return seen->answer;
}
// The count shows whether a continue query reached the host or was answered by the latch alone.
int OnIdle(void* user) {
  auto* seen = static_cast<Seen*>(user);
  ++seen->idle_calls;
  return seen->answer;
}

class StatusTest : public StartedHandleTest {
 protected:
  void SetUp() override {
    StartedHandleTest::SetUp();
    // A fatal assertion in the base SetUp returns only from that function, so this check keeps
    // index_ from being used after a failed start.
    if (HasFatalFailure()) return;
    context_ = index_->context;
  }
  void InstallAll() {
    // All four callbacks share one Seen, so a change of seen_.answer changes the reply of
    // whichever callback the next message reaches.
    ASSERT_EQ(index_->SetCallbacks(OnProgress, &seen_, OnSearch, &seen_, OnFound, &seen_, OnIdle,
                                   &seen_),
              1);
  }
  // Sends one message; returns the handler's answer, *field the answer field.
  int32_t Send(int32_t code, int32_t value = 0, const char* text = nullptr,
               EngineProgressRecord* progress = nullptr, int32_t* field = nullptr) {
    EngineStatusMessage message;
    std::memset(&message, 0, sizeof(message));
    message.code = code;
    message.value = value;
    message.text = text;
    message.progress = progress;
    // The value is neither 0 nor -2: finding it again after the call proves that the handler wrote
    // no answer into the message.
    message.answer = 12345;
    int32_t answer = idxlib::EngineStatusHandler(context_, &message);
    if (field != nullptr) *field = message.answer;
    return answer;
  }

  IDXENGINECONTEXT* context_ = nullptr;
  Seen seen_;
};

TEST_F(StatusTest, ContinueQueryAndCancelLatch) {
  InstallAll();
  int32_t field = 0;
  EXPECT_EQ(Send(1001, 0, nullptr, nullptr, &field), 0);
  EXPECT_EQ(field, 0);
  EXPECT_EQ(seen_.idle_calls, 1);

  // A stop from any callback latches: continue queries then stop at once.
  seen_.answer = 0;
  // The search callback returns 0, FromCall makes it -2, and the handler then sets cancelled for
  // that answer.
  EXPECT_EQ(Send(2003, 0, "x", nullptr, &field), -2);
  EXPECT_EQ(field, -2);
  EXPECT_EQ(context_->cancelled, 1);
  // With the callbacks willing to go on again, the next -2 can come only from the latch.
  seen_.answer = 1;
  EXPECT_EQ(Send(1001, 0, nullptr, nullptr, &field), -2);
  EXPECT_EQ(field, -2);
  // The count stays at 1 because ContinueQuery looks at cancelled before it considers the idle
  // callback.
  EXPECT_EQ(seen_.idle_calls, 1);

  // Message 1000 clears the latch without writing an answer.
  EXPECT_EQ(Send(1000, 0, nullptr, nullptr, &field), 0);
  EXPECT_EQ(field, 12345);
  EXPECT_EQ(context_->cancelled, 0);
  EXPECT_EQ(Send(1001), 0);
  EXPECT_EQ(seen_.idle_calls, 2);
}

TEST_F(StatusTest, QuitMessageMetByThePumpStops) {
  // Without an idle callback ContinueQuery falls through to PumpMessages, which is the path under
  // test.
  ASSERT_EQ(index_->SetCallbacks(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                 nullptr),
            1);
  int32_t field = 0;
  EXPECT_EQ(Send(1001, 0, nullptr, nullptr, &field), 0);
  EXPECT_EQ(field, 0);
  // WM_QUIT goes to the queue of the calling thread, so the pump must run on this same thread to
  // meet it. The 7 comes back below as wParam.
  PostQuitMessage(7);
  EXPECT_EQ(Send(1001, 0, nullptr, nullptr, &field), -2);
  EXPECT_EQ(field, -2);
  EXPECT_EQ(context_->cancelled, 1);
  // The quit message is posted again, with its exit code, for the host's
  // own loop; the latch answers without pumping it once more.
  EXPECT_EQ(Send(1001, 0, nullptr, nullptr, &field), -2);
  MSG message;
  ASSERT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(message.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(message.wParam, 7u);
  // An empty queue here shows that the quit message was put back once, not once for each query.
  EXPECT_FALSE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(StatusTest, UnhandledCodesAndMissingCallbacksLeaveTheMessageAlone) {
  // No callbacks are installed in this test, so 2003 and 2004 end at their null checks, before
  // their records are filled.
  _CINDEX_IPROGRESS_CBDATA before = context_->progress;
  EngineProgressRecord record;
  std::memset(&record, 0, sizeof(record));
  record.stage = 3;
  // 3010 and 3011 are the gap between 3000 to 3009 and 3012 to 3013. The record sent with them is
  // readable, so taking either for a progress code would change context_->progress and fail the
  // memcmp below.
  for (int32_t code : {3010, 3011, 2000, 999, 4000, 2003, 2004}) {
    int32_t field = 0;
    EXPECT_EQ(Send(code, 0, "/etc/hostname", &record, &field), 0) << code;
    EXPECT_EQ(field, 12345) << code;
  }
  EXPECT_EQ(std::memcmp(&before, &context_->progress, sizeof(before)), 0);
  EXPECT_EQ(context_->cancelled, 0);
  // An unusable context gets "go on" and nothing else.
  EngineStatusMessage message = {};
  message.code = 1001;
  // The buffer is as large as a real context, so a check that reads the context's fields stays
  // inside it.
  char garbage[sizeof(IDXENGINECONTEXT)] = {};
  EXPECT_EQ(idxlib::EngineStatusHandler(garbage, &message), 0);
  EXPECT_EQ(idxlib::EngineStatusHandler(nullptr, &message), 0);
}

TEST_F(StatusTest, FoundFilesAreCleanedAndChecked) {
  InstallAll();
  std::string file = root_ + "/found.txt";
  WriteFileBytes(file, "x");
  // Any name reaches the host whole: the message carries the path alone.
  std::string odd = root_ + "/a -> b.txt";
  WriteFileBytes(odd, "x");
  std::string line_end = root_ + "/line\nend.txt";
  WriteFileBytes(line_end, "x");
  struct Case {
    std::string reported;
    // True when the callback must be called; path is compared only then.
    bool passed;
    std::string path;
  };
  // "ab" ends right after the two bytes that the drive test reads first. The second is neither a
  // colon nor a backslash, so the text stays whole and is looked up as a relative name that does
  // not exist.
  std::vector<Case> cases = {
      {file, true, file},
      {root_ + "/missing.txt", false, ""},
      {"ab", false, ""},
  };
  // Windows allows neither '>' nor a line feed in a file name, so these cases depend on the
  // platform.
  if (idxlib_testing::kNamesMayHoldAnyCharacter) {
    cases.push_back({odd, true, odd});
    cases.push_back({line_end, true, line_end});
  }
  for (const Case& c : cases) {
    size_t before = seen_.files.size();
    int32_t field = 0;
    EXPECT_EQ(Send(2004, 7, c.reported.c_str(), nullptr, &field), 0);
    EXPECT_EQ(seen_.files.size(), before + (c.passed ? 1 : 0)) << c.reported;
    // A missing file gets the quiet answer: 0 is returned but not written, and 12345 remains.
    EXPECT_EQ(field, c.passed ? 0 : 12345) << c.reported;
    if (c.passed) {
      EXPECT_EQ(seen_.files.back(), c.path);
    }
  }
  EXPECT_EQ(seen_.file_values.back(), 7);

  seen_.answer = 0;
  int32_t field = 0;
  EXPECT_EQ(Send(2004, 0, file.c_str(), nullptr, &field), -2);
  EXPECT_EQ(field, -2);
}

TEST_F(StatusTest, NetworkPathLosesItsDrive) {
  InstallAll();
  // Positions 2 and 3 are backslashes, position 1 a colon: the first two
  // characters go. Such a name is a plain file name on POSIX.
  if (idxlib_testing::kPathSeparator == '\\') {
    GTEST_SKIP() << "here the name is a network path, not a file of the test's folder";
  }
  std::string name = "\\\\SERVER\\SHARE\\A.DOC";
  fs::path previous = fs::current_path();
  // The name is relative on POSIX, so the existence check finds the file only while root_ is the
  // current folder.
  fs::current_path(root_);
  WriteFileBytes(root_ + "/" + name, "x");
  // Here text[1] is ':' and text[2] and text[3] are backslashes, so the text moves on by two and
  // starts at the network path.
  Send(2004, 0, ("C:" + name).c_str());
  // Here text[1] is a backslash, which also passes the first test, but text[2] is 'S', so nothing
  // is cut.
  Send(2004, 0, name.c_str());
  // The folder is restored before the assertions: a fatal one leaves the test at once and would
  // strand later tests in root_.
  fs::current_path(previous);
  ASSERT_EQ(seen_.files.size(), 2u);
  EXPECT_EQ(seen_.files[0], name);
  EXPECT_EQ(seen_.files[1], name);
}

TEST_F(StatusTest, SearchProgressFlag) {
  InstallAll();
  Send(2003, 0, "/index/one");
  // The flag is 1 only for the value 0, so 5 gives 0; the null text is handed on as null, unlike a
  // found file's path.
  Send(2003, 5, nullptr);
  ASSERT_EQ(seen_.searches.size(), 2u);
  EXPECT_EQ(seen_.searches[0], "/index/one");
  EXPECT_EQ(seen_.search_flags[0], 1);
  EXPECT_EQ(seen_.searches[1], "<null>");
  EXPECT_EQ(seen_.search_flags[1], 0);
}

TEST_F(StatusTest, ProgressRecordIsCopiedAndNamed) {
  // The names are registered out of alphabetical order, while FindDefinition uses a binary search,
  // which needs the list ordered by short name.
  Register("BETA");
  Register("ALPHA");
  idxlib::RefreshDefinitions(context_);
  ASSERT_EQ(context_->definitions.GetCount(), 2u);
  InstallAll();
  EngineProgressRecord record;
  std::memset(&record, 0, sizeof(record));
  // The numbers all differ, so two fields swapped in the copy would show. For example, filesDone
  // 44 must arrive as engineValue1 and filesTotal 24 as engineValue2.
  record.stage = 4;
  record.indexName = "ALPHA";
  record.percentDone = 20;
  record.filesTotal = 24;
  record.bytesDoneKiB = 28;
  record.filesDone = 44;
  record.filesFailed = 48;
  record.fileName = "a.txt";
  record.fileFolder = "/docs";
  record.filesIndexed = 72;
  record.filesRemoved = 76;
  record.wordCount = 80;
  record.filePercentDone = -84;
  record.typeCode = 201;
  record.elapsedSeconds = 124;
  // This is 4294967168, above the largest signed 32-bit value, and must arrive unchanged.
  record.diskSpaceAvailable = 0xFFFFFF80u;
  // IndexProgress never assigns this field, so the 5 must still be there when the host sees the
  // record.
  context_->progress.cancelRequested = 5;
  int32_t field = 0;
  EXPECT_EQ(Send(3004, 0, nullptr, &record, &field), 0);
  EXPECT_EQ(field, 0);
  ASSERT_EQ(seen_.progress.size(), 1u);
  const _CINDEX_IPROGRESS_CBDATA& p = seen_.progress[0];
  EXPECT_EQ(p.cancelRequested, 5);
  EXPECT_STREQ(p.indexName, "ALPHA");
  EXPECT_EQ(seen_.descriptions[0], "Index ALPHA");
  EXPECT_EQ(p.stage, 4);
  EXPECT_EQ(p.engineValue1, 44);
  EXPECT_EQ(p.engineValue2, 24);
  EXPECT_EQ(p.engineValue3, 48);
  EXPECT_EQ(p.engineValue4, 28);
  EXPECT_EQ(p.percentDone, 20u);
  EXPECT_STREQ(p.fileName, "a.txt");
  EXPECT_STREQ(p.fileLocation, "/docs");
  EXPECT_STREQ(p.fileTypeName, "AMI Pro");
  EXPECT_EQ(p.engineValue5, 72);
  EXPECT_EQ(p.engineValue6, 76);
  EXPECT_EQ(p.wordCount, 80u);
  EXPECT_EQ(p.filePercentDone, -84);
  EXPECT_EQ(p.diskSpaceAvailable, 0xFFFFFF80u);
  EXPECT_EQ(p.elapsedSeconds, 124u);

  // Every code of the range reports; an unknown or empty name has no
  // description.
  for (int32_t code : {3000, 3001, 3009, 3012, 3013}) {
    record.indexName = code == 3013 ? "" : "GAMMA";
    Send(code, 0, nullptr, &record);
  }
  ASSERT_EQ(seen_.progress.size(), 6u);
  for (size_t i = 1; i < 6; ++i) EXPECT_EQ(seen_.descriptions[i], "<null>");

  seen_.answer = 0;
  EXPECT_EQ(Send(3005, 0, nullptr, &record, &field), -2);
  EXPECT_EQ(field, -2);
  EXPECT_EQ(context_->cancelled, 1);
}

TEST_F(StatusTest, DefinitionsListSkipsAnEntryThatCannotBeRead) {
  for (const char* name : {"D1", "D2", "D3", "D4", "D5", "D6", "D7"}) Register(name);
  CIDXDEF sixth;
  // Positions count from 0, so 5 is the sixth entry. Its name is read back rather than assumed to
  // be D6, so the test does not depend on the order of the entries.
  ASSERT_TRUE(sixth.Reg_ReadDefinition(5u));
  std::string name(static_cast<const char*>(sixth.ShortIndexName));
  // An entry without its definition file's path cannot be read.
  HKEY key = Reg_OpenBaseMachineKey(("Indexing\\Index Definitions\\" + name).c_str());
  ASSERT_NE(key, nullptr);
  // The size 1 counts the terminating null, which REG_SZ data must include.
  ASSERT_EQ(RegSetValueExA(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(""), 1),
            ERROR_SUCCESS);
  Reg_CloseKey(key);
  // The list must be refilled after the registry change, since progress reports look names up in
  // the list and not in the registry.
  idxlib::RefreshDefinitions(context_);
  // The entries after it are still listed.
  EXPECT_EQ(context_->definitions.GetCount(), 6u);

  CIDXDEF fifth;
  ASSERT_TRUE(fifth.Reg_ReadDefinition(4u));
  CIDXDEF sixth_again;
  // The damaged entry keeps its position, so the one after it is still read at 6.
  ASSERT_FALSE(sixth_again.Reg_ReadDefinition(5u));
  CIDXDEF seventh;
  ASSERT_TRUE(seventh.Reg_ReadDefinition(6u));
  InstallAll();
  EngineProgressRecord record;
  std::memset(&record, 0, sizeof(record));
  // The progress record holds only a pointer, so this string has to outlive the Send that uses it.
  std::string fifth_name(static_cast<const char*>(fifth.ShortIndexName));
  record.indexName = fifth_name.c_str();
  Send(3001, 0, nullptr, &record);
  record.indexName = name.c_str();
  Send(3001, 0, nullptr, &record);
  std::string seventh_name(static_cast<const char*>(seventh.ShortIndexName));
  record.indexName = seventh_name.c_str();
  Send(3001, 0, nullptr, &record);
  ASSERT_EQ(seen_.descriptions.size(), 3u);
  EXPECT_EQ(seen_.descriptions[0], "Index " + fifth_name);
  EXPECT_EQ(seen_.descriptions[1], "<null>");
  EXPECT_EQ(seen_.descriptions[2], "Index " + seventh_name);
}

TEST_F(StatusTest, ProgressRecordNotWhollyReadableIsIgnored) {
  InstallAll();
  idxlib_testing::GuardedPages pages;
  ASSERT_NE(pages.data(), nullptr);
  // Only the first 100 bytes of this record are readable. IsBadReadPtr is asked about the whole
  // structure, so the handler leaves before it copies any field.
  auto* record = reinterpret_cast<EngineProgressRecord*>(pages.end() - 100);
  int32_t field = 0;
  EXPECT_EQ(Send(3004, 0, nullptr, record, &field), 0);
  EXPECT_EQ(Send(3004, 0, nullptr, nullptr, &field), 0);
  EXPECT_EQ(field, 12345);
  EXPECT_TRUE(seen_.progress.empty());
}

TEST(FileTypeNameTest, CodesMapToTheirTexts) {
  struct Case {
    int code;
    const char* name;
  };
  // 200 and 224 lie just outside the range. Inside it the table index is the code less 201: 201
  // gives 0, 212 gives 11 and 223 gives 22, the last of the 23 names.
  const Case cases[] = {{200, "Unknown"}, {0, "Unknown"},   {-5, "Unknown"},
                        {224, "Unknown"}, {201, "AMI Pro"}, {212, "Rich Text Format"},
                        {223, "ZIP Archive/Compression"}};
  for (const Case& c : cases) {
    const char* name = idxlib::GetFileTypeName(c.code);
    ASSERT_NE(name, nullptr) << c.code;
    EXPECT_STREQ(name, c.name) << c.code;
  }
  // The texts live as long as the library: the same pointer each time.
  EXPECT_EQ(idxlib::GetFileTypeName(205), idxlib::GetFileTypeName(205));
}

TEST_F(StatusTest, SetCallbacksRefusesDataPointersAndSetOwnerChecksWindows) {
  InstallAll();
  // The address of a variable is valid memory but not code, which a plain null check could not
  // tell from a function.
  static int not_code = 0;
  auto data_as_callback = reinterpret_cast<CINDEX_IDLE_CALLBACK>(&not_code);
  // The other callbacks are passed as null, so a setter that stored them before it met the bad one
  // would lose OnProgress; the checks below rule that out.
  EXPECT_EQ(index_->SetCallbacks(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                 data_as_callback, nullptr),
            0);
  // Nothing changed.
  EXPECT_EQ(context_->indexProgressCallback, &OnProgress);
  EXPECT_EQ(context_->idleCallback, &OnIdle);
  EXPECT_EQ(context_->idleUserData, &seen_);

  HWND owner = CreateWindowExA(0, "STATIC", "Owner", 0, 0, 0, 100, 100, nullptr, nullptr,
                               nullptr, nullptr);
  ASSERT_NE(owner, nullptr);
  index_->SetDefaultCallbackInfo(owner);
  EXPECT_EQ(context_->ownerWindow, owner);
  // A value that is not a window is ignored and the earlier owner stays, whereas null is accepted
  // below and clears it.
  index_->SetDefaultCallbackInfo(reinterpret_cast<HWND>(0x1234));
  EXPECT_EQ(context_->ownerWindow, owner);
  index_->SetDefaultCallbackInfo(nullptr);
  EXPECT_EQ(context_->ownerWindow, nullptr);
  // The window is destroyed only after the context has let go of it.
  DestroyWindow(owner);
}

TEST(CompareDefinitionNamesTest, InvalidDefinitionsCompareLow) {
  CIDXDEF a;
  CIDXDEF b;
  a.ShortIndexName = "ALPHA";
  b.ShortIndexName = "BETA";
  EXPECT_LT(idxlib::CompareDefinitionNames(&a, &b), 0);
  // A result below 0 could also be the -1 for an invalid definition; this one above 0 shows that
  // both are valid and compared by name.
  EXPECT_GT(idxlib::CompareDefinitionNames(&b, &a), 0);
  EXPECT_EQ(idxlib::CompareDefinitionNames(&a, &a), 0);
  // The answer is -1 whichever side is missing, so here it does not mean that the first name sorts
  // lower.
  EXPECT_EQ(idxlib::CompareDefinitionNames(nullptr, &a), -1);
  EXPECT_EQ(idxlib::CompareDefinitionNames(&b, nullptr), -1);
}

}  // namespace
}  // namespace idxlib_test
