// The index operations of a handle: what each passes to the engine, its
// lock, its time stamps and registry entry, and what it cleans up.
#include <string>

#include "core/engine_context.h"
#include "core/test_engine_fixture.h"
#include "idxlib/cindex.h"
#include "indexing/index_lock.h"
#include "win32/files.h"

namespace idxlib_test {
namespace {

int StopAtFirstReport(_CINDEX_IPROGRESS_CBDATA*, void*) { return 0; }

class OperationsTest : public StartedHandleTest {
 protected:
  void StopJobs() {
    ASSERT_EQ(index_->SetCallbacks(StopAtFirstReport, nullptr, nullptr, nullptr, nullptr, nullptr,
                                   nullptr, nullptr),
              1);
    Script("progress 3001 1 0 0 0 - - -\n");
  }
  bool Registered(const char* name) {
    CIDXDEF read;
    return read.Reg_ReadDefinition(name) != 0;
  }
};

// A create and a rebuild read binary files as the definition says, as an
// update does.
TEST_F(OperationsTest, CreatePassesSensitivityAndTheBinarySwitch) {
  struct Case {
    int sensitivity;
    uint16_t case_flag;
    uint16_t accent_flag;
    int scan_binary;
  };
  const Case cases[] = {{0, 0, 0, 0}, {1, 0, 1, 1}, {2, 2, 0, 0}, {3, 2, 1, 1}};
  for (const Case& c : cases) {
    CIDXDEF definition = Definition("ALPHA");
    definition.Sensitivity = c.sensitivity;
    definition.ScanBinaryFiles = c.scan_binary;
    ASSERT_EQ(index_->CreateIndexFile(definition), CINDEXERR_OK) << c.sensitivity;
    const idxengine::IndexJobRecord& job = log_->indexJob;
    EXPECT_EQ(job.create, 1);
    EXPECT_EQ(job.optimize, 1);
    EXPECT_EQ(job.caseSensitive, c.case_flag) << c.sensitivity;
    EXPECT_EQ(job.accentSensitive, c.accent_flag) << c.sensitivity;
    EXPECT_EQ(job.skipBinary, c.scan_binary == 0 ? 1 : 0) << c.sensitivity;
    EXPECT_EQ(std::string(job.indexName), "ALPHA");
    EXPECT_TRUE(idxlib_testing::SamePath(job.indexFolder, base_ + "/ALPHA"));
    ASSERT_EQ(index_->RebuildIndexFile(definition), CINDEXERR_OK) << c.sensitivity;
    EXPECT_EQ(job.create, 1);
    EXPECT_EQ(job.skipBinary, c.scan_binary == 0 ? 1 : 0) << c.sensitivity;
  }
}

TEST_F(OperationsTest, CreateStampsWritesAndCleans) {
  CIDXDEF definition = Definition("ALPHA");
  fs::create_directories(base_ + "/ALPHA");
  // Scratch of ours goes, from the index folder and the folder holding it;
  // files of the user's stay, whatever their names.
  WriteFileBytes(base_ + "/ALPHA/~idxlib-1-1.tmp", "x");
  WriteFileBytes(base_ + "/~idxlib-2-1.tmp", "x");
  WriteFileBytes(base_ + "/ALPHA/a.tmp", "x");
  WriteFileBytes(base_ + "/b.TMP", "x");
  WriteFileBytes(base_ + "/ALPHA/keep.dat", "x");
  ASSERT_EQ(index_->CreateIndexFile(definition), CINDEXERR_OK);
  EXPECT_NE(definition.LastUpdate.wYear, 0);
  EXPECT_NE(definition.LastRebuild.wYear, 0);
  CIDXDEF read;
  ASSERT_TRUE(read.Reg_ReadDefinition("ALPHA"));
  EXPECT_EQ(read.LastUpdate.wYear, definition.LastUpdate.wYear);
  EXPECT_EQ(read.LastRebuild.wDay, definition.LastRebuild.wDay);
  EXPECT_FALSE(fs::exists(base_ + "/ALPHA/~idxlib-1-1.tmp"));
  EXPECT_FALSE(fs::exists(base_ + "/~idxlib-2-1.tmp"));
  for (const char* kept : {"ALPHA/a.tmp", "b.TMP", "ALPHA/keep.dat"}) {
    EXPECT_TRUE(fs::exists(base_ + "/" + kept)) << kept;
  }
}

TEST_F(OperationsTest, FailedOrCancelledCreateRemovesTheDefinition) {
  StopJobs();
  CIDXDEF definition = Definition("ALPHA");
  EXPECT_EQ(index_->CreateIndexFile(definition), CINDEXERR_CANCELLED);
  EXPECT_FALSE(Registered("ALPHA"));
  EXPECT_EQ(log_->deleteIndexCalls, 1);
  // The engine deletes the index in the folder moved aside.
  EXPECT_EQ(idxlib_testing::LongPath(log_->deletedFolder)
                .rfind(idxlib_testing::JoinPath(base_, "~idxlib-"), 0),
            0u)
      << log_->deletedFolder;
  EXPECT_FALSE(fs::exists(log_->deletedFolder));
  EXPECT_FALSE(fs::exists(base_ + "/ALPHA"));
  EXPECT_EQ(definition.LastUpdate.wYear, 0);

  Script("error ERR2 no index\n");
  EXPECT_EQ(index_->CreateIndexFile(definition), CINDEXERR_ENGINE_2);
  EXPECT_FALSE(Registered("ALPHA"));

  // A definition that cannot be stored is refused before any work.
  CIDXDEF hostile = Definition("ALPHA");
  hostile.ShortIndexName = "../up";
  EXPECT_EQ(index_->CreateIndexFile(hostile), CINDEXERR_FAILED);
  EXPECT_EQ(log_->indexJobCalls, 2);
}

TEST_F(OperationsTest, UpdateStampsOnlyOnSuccessAndReleasesItsLock) {
  Register("ALPHA");
  CIDXDEF definition = Definition("ALPHA");
  std::string lock = base_ + "/ALPHA/LOCK.FIL";
  // A lock file left behind by a crash, held by nobody, goes.
  WriteFileBytes(lock, "stale");
  WriteFileBytes(base_ + "/ALPHA/~idxlib-9-9.tmp", "x");
  WriteFileBytes(base_ + "/ALPHA/job.tmp", "x");
  ASSERT_EQ(index_->UpdateIndexFile(definition), CINDEXERR_OK);
  EXPECT_EQ(log_->indexJob.create, 0);
  EXPECT_EQ(log_->indexJob.skipBinary, 0);
  EXPECT_NE(definition.LastUpdate.wYear, 0);
  EXPECT_EQ(definition.LastRebuild.wYear, 0);
  EXPECT_FALSE(fs::exists(lock));
  EXPECT_FALSE(fs::exists(base_ + "/ALPHA/~idxlib-9-9.tmp"));
  EXPECT_TRUE(fs::exists(base_ + "/ALPHA/job.tmp"));

  CIDXDEF cancelled = Definition("ALPHA");
  StopJobs();
  WriteFileBytes(base_ + "/ALPHA/~idxlib-9-9.tmp", "x");
  EXPECT_EQ(index_->UpdateIndexFile(cancelled), CINDEXERR_CANCELLED);
  EXPECT_EQ(cancelled.LastUpdate.wYear, 0);
  EXPECT_FALSE(fs::exists(base_ + "/ALPHA/~idxlib-9-9.tmp"));
  EXPECT_FALSE(fs::exists(lock));
}

TEST_F(OperationsTest, UpdateIsBusyOnlyWhileTheLockIsHeld) {
  Register("ALPHA");
  CIDXDEF definition = Definition("ALPHA");
  std::string lock_path = base_ + "/ALPHA/LOCK.FIL";
  HANDLE search_lock = idxlib::OpenSharedIndexLock(lock_path.c_str());
  ASSERT_NE(search_lock, INVALID_HANDLE_VALUE);
  EXPECT_EQ(index_->UpdateIndexFile(definition), CINDEXERR_INDEX_BUSY);
  EXPECT_EQ(index_->RebuildIndexFile(definition), CINDEXERR_INDEX_BUSY);
  EXPECT_EQ(definition.LastUpdate.wYear, 0);
  idxlib::ReleaseIndexLock(search_lock, lock_path.c_str());

  // A lock that cannot be had for another reason is no busy index: a
  // missing folder fails; one where the lock cannot be written (here
  // something else stands in its place, as a folder without write
  // permission would refuse it) is a write failure.
  CIDXDEF elsewhere = Definition("ALPHA");
  elsewhere.IndexDir = (root_ + "/missing").c_str();
  EXPECT_EQ(index_->UpdateIndexFile(elsewhere), CINDEXERR_FAILED);
  elsewhere.IndexDir = "";
  EXPECT_EQ(index_->UpdateIndexFile(elsewhere), CINDEXERR_FAILED);
  EXPECT_EQ(index_->RebuildIndexFile(elsewhere), CINDEXERR_FAILED);
  EXPECT_FALSE(fs::exists("LOCK.FIL"));
  fs::create_directories(lock_path + "/in-the-way");
  EXPECT_EQ(index_->UpdateIndexFile(definition), CINDEXERR_ENGINE_5);
  EXPECT_EQ(index_->RebuildIndexFile(definition), CINDEXERR_ENGINE_5);
  EXPECT_TRUE(fs::exists(base_ + "/ALPHA"));
  EXPECT_EQ(log_->indexJobCalls, 0);
}

TEST_F(OperationsTest, RebuildKeepsTheFolderAndStampsBoth) {
  Register("ALPHA");
  CIDXDEF definition = Definition("ALPHA");
  ASSERT_EQ(index_->RebuildIndexFile(definition), CINDEXERR_OK);
  // The engine builds aside and switches: the old index is not deleted
  // first.
  EXPECT_EQ(log_->deleteIndexCalls, 0);
  EXPECT_EQ(log_->indexJob.create, 1);
  EXPECT_TRUE(fs::is_directory(base_ + "/ALPHA"));
  EXPECT_FALSE(fs::exists(base_ + "/ALPHA/LOCK.FIL"));
  EXPECT_NE(definition.LastRebuild.wYear, 0);
  EXPECT_EQ(definition.LastUpdate.wHour, definition.LastRebuild.wHour);
  EXPECT_TRUE(Registered("ALPHA"));
}

TEST_F(OperationsTest, CancelledRebuildKeepsTheDefinition) {
  CIDXDEF definition = Definition("ALPHA");
  definition.LastUpdate.wYear = 1999;
  definition.LastRebuild.wYear = 1998;
  ASSERT_TRUE(definition.Reg_WriteDefinition());
  StopJobs();
  EXPECT_EQ(index_->RebuildIndexFile(definition), CINDEXERR_CANCELLED);
  CIDXDEF read;
  ASSERT_TRUE(read.Reg_ReadDefinition("ALPHA"));
  EXPECT_EQ(read.LastUpdate.wYear, 1999);
  EXPECT_EQ(read.LastRebuild.wYear, 1998);
  EXPECT_EQ(std::string(read.FileTypeSet), "*.txt");
  EXPECT_FALSE(fs::exists(base_ + "/ALPHA/LOCK.FIL"));
}

// What another writer does to the stored definition at the job's first
// report: a new update schedule and description, or the entry deleted.
struct ChangeMidJob {
  bool remove = false;
  bool done = false;
};

int ChangeStoredDefinition(_CINDEX_IPROGRESS_CBDATA*, void* user) {
  auto* change = static_cast<ChangeMidJob*>(user);
  if (change->done) return 1;
  change->done = true;
  CIDXDEF stored;
  if (!stored.Reg_ReadDefinition("ALPHA")) return 1;
  if (change->remove) {
    stored.Reg_DeleteDefinition();
    return 1;
  }
  stored.ScheduledUpdate.Mode = 3;
  stored.ScheduledUpdate.Interval = 42;
  stored.IndexDescription = "changed meanwhile";
  stored.Reg_WriteDefinition();
  return 1;
}

// A job's host may hold a copy read before the job took the lock: at its
// end the job writes its stamps and the sets it indexed with into the
// definition as stored then, never the rest of its old copy, and never
// brings back a definition deleted meanwhile.
TEST_F(OperationsTest, JobsKeepWhatWasWrittenWhileTheyRan) {
  enum Job { kCreate, kUpdate, kRebuild };
  for (Job job : {kCreate, kUpdate, kRebuild}) {
    for (bool remove : {false, true}) {
      SCOPED_TRACE(std::to_string(job) + (remove ? " removed" : " changed"));
      fs::remove_all(base_ + "/ALPHA");
      if (job != kCreate) Register("ALPHA");
      // The host's copy, with a changed file type set as an edit gives it.
      CIDXDEF definition = Definition("ALPHA", "*.md");
      ChangeMidJob change;
      change.remove = remove;
      ASSERT_EQ(index_->SetCallbacks(ChangeStoredDefinition, &change, nullptr, nullptr, nullptr,
                                     nullptr, nullptr, nullptr),
                1);
      Script("progress 3001 1 0 0 0 - - -\n");
      const CINDEXERR result = job == kCreate   ? index_->CreateIndexFile(definition)
                               : job == kUpdate ? index_->UpdateIndexFile(definition)
                                                : index_->RebuildIndexFile(definition);
      ASSERT_EQ(result, CINDEXERR_OK);
      ASSERT_TRUE(change.done);
      EXPECT_NE(definition.LastUpdate.wYear, 0);
      CIDXDEF read;
      if (remove) {
        EXPECT_FALSE(read.Reg_ReadDefinition("ALPHA"));
        continue;
      }
      ASSERT_TRUE(read.Reg_ReadDefinition("ALPHA"));
      EXPECT_EQ(read.ScheduledUpdate.Mode, 3);
      EXPECT_EQ(read.ScheduledUpdate.Interval, 42);
      EXPECT_EQ(std::string(read.IndexDescription), "changed meanwhile");
      EXPECT_EQ(std::string(read.FileTypeSet), "*.md");
      EXPECT_EQ(read.LastUpdate.wYear, definition.LastUpdate.wYear);
      EXPECT_EQ(read.LastRebuild.wYear, job == kUpdate ? 0 : definition.LastRebuild.wYear);
      read.Reg_DeleteDefinition();
    }
  }
}

// A delete asked for, through another handle, at the first report of a job
// on the same index.
struct DeleteMidJob {
  CINDEX* other = nullptr;
  CINDEXERR result = CINDEXERR_OK;
  bool done = false;
};

int DeleteFromJob(_CINDEX_IPROGRESS_CBDATA*, void* user) {
  auto* mid = static_cast<DeleteMidJob*>(user);
  if (!mid->done) mid->result = mid->other->DeleteIndexFile("ALPHA");
  mid->done = true;
  return 1;
}

// A job at work on an index keeps a delete of it off: the delete is
// refused as busy and changes nothing, so the job ends with its entry and
// folder whole and writes into no folder set aside; once the job has
// ended the delete goes through.
TEST_F(OperationsTest, DeleteWhileAJobWorksOnTheIndexIsRefusedAsBusy) {
  enum Job { kCreate, kUpdate, kRebuild };
  CINDEX other;
  for (Job job : {kCreate, kUpdate, kRebuild}) {
    SCOPED_TRACE(job);
    fs::remove_all(base_ + "/ALPHA");
    if (job != kCreate) Register("ALPHA");
    CIDXDEF definition = Definition("ALPHA");
    DeleteMidJob mid;
    mid.other = &other;
    ASSERT_EQ(index_->SetCallbacks(DeleteFromJob, &mid, nullptr, nullptr, nullptr, nullptr,
                                   nullptr, nullptr),
              1);
    Script("progress 3001 1 0 0 0 - - -\n");
    const CINDEXERR result = job == kCreate   ? index_->CreateIndexFile(definition)
                             : job == kUpdate ? index_->UpdateIndexFile(definition)
                                              : index_->RebuildIndexFile(definition);
    ASSERT_TRUE(mid.done);
    EXPECT_EQ(mid.result, CINDEXERR_INDEX_BUSY);
    EXPECT_EQ(result, CINDEXERR_OK);
    EXPECT_TRUE(Registered("ALPHA"));
    EXPECT_TRUE(fs::exists(base_ + "/ALPHA/ALPHA.ini"));
    for (const auto& entry : fs::directory_iterator(base_)) {
      EXPECT_EQ(entry.path().filename().string().rfind("~idxlib-", 0), std::string::npos)
          << entry.path();
    }
  }
  EXPECT_EQ(other.DeleteIndexFile("ALPHA"), CINDEXERR_OK);
  EXPECT_FALSE(Registered("ALPHA"));
  EXPECT_FALSE(fs::exists(base_ + "/ALPHA"));
}

// A rebuild whose location cannot be reached fails before it touches the
// old index or its lock.
TEST_F(OperationsTest, RebuildOfAnUnreachableLocationTouchesNothing) {
  fs::create_directories(root_ + "/here");
  std::string file = root_ + "/file";
  WriteFileBytes(file, "x");
  for (std::string locations : {root_ + "/gone|1", root_ + "/here;" + file + "|1"}) {
    Register("ALPHA", "*.txt", locations.c_str());
    CIDXDEF definition = Definition("ALPHA", "*.txt", locations.c_str());
    EXPECT_EQ(index_->RebuildIndexFile(definition), CINDEXERR_FAILED) << locations;
    EXPECT_TRUE(Registered("ALPHA"));
  }
  EXPECT_EQ(log_->indexJobCalls, 0);
  EXPECT_EQ(log_->deleteIndexCalls, 0);
  // An excluded location need not exist.
  std::string excluded = root_ + "/here|1;" + root_ + "/gone|2";
  CIDXDEF definition = Definition("ALPHA", "*.txt", excluded.c_str());
  EXPECT_EQ(index_->RebuildIndexFile(definition), CINDEXERR_OK);
}

TEST_F(OperationsTest, DeleteOfAnUnknownNameWorksOnItsFolderInTheBase) {
  Register("OTHER");
  std::string folder = base_ + "/GHOST";
  fs::create_directories(folder);
  // With the scratch files of a killed job and of a definition writer
  // killed before its rename.
  for (const char* name : {"~idxlib-1-1.tmp", "b.ini", "c.ix", "~idxlib-GHOST.ini-4242.~idxlib"}) {
    WriteFileBytes(folder + "/" + name, "x");
  }
  WriteFileBytes(base_ + "/~idxlib-3-1.tmp", "x");
  WriteFileBytes(base_ + "/d.tmp", "x");
  EXPECT_EQ(index_->DeleteIndexFile("GHOST"), CINDEXERR_FAILED);
  EXPECT_EQ(idxlib_testing::LongPath(log_->deletedFolder)
                .rfind(idxlib_testing::JoinPath(base_, "~idxlib-"), 0),
            0u)
      << log_->deletedFolder;
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_FALSE(fs::exists(log_->deletedFolder));
  EXPECT_FALSE(fs::exists(base_ + "/~idxlib-3-1.tmp"));
  EXPECT_TRUE(fs::exists(base_ + "/d.tmp"));
  EXPECT_TRUE(Registered("OTHER"));

  // A file of the user's in the index folder keeps the folder, under its
  // own name.
  fs::create_directories(folder);
  WriteFileBytes(folder + "/notes.txt", "mine");
  WriteFileBytes(folder + "/c.ix", "x");
  index_->DeleteIndexFile("GHOST");
  EXPECT_TRUE(fs::exists(folder + "/notes.txt"));
  EXPECT_FALSE(fs::exists(folder + "/c.ix"));

  EXPECT_EQ(index_->DeleteIndexFile("OTHER"), CINDEXERR_OK);
  EXPECT_FALSE(Registered("OTHER"));
  EXPECT_FALSE(fs::exists(base_ + "/OTHER"));
}

TEST_F(OperationsTest, DeleteOfAnUnknownNameWithoutABaseDirectoryTouchesNothing) {
  // The made-up folder would be GHOST in the current folder.
  fs::create_directories(root_ + "/GHOST");
  WriteFileBytes(root_ + "/GHOST/keep.ini", "x");
  WriteFileBytes(root_ + "/GHOST/keep.tmp", "x");
  const fs::path previous = fs::current_path();
  fs::current_path(root_);
  ASSERT_TRUE(CIDXREG().SetIndexBaseDir(""));
  EXPECT_EQ(index_->DeleteIndexFile("GHOST"), CINDEXERR_FAILED);
  fs::current_path(previous);
  EXPECT_EQ(log_->deleteIndexCalls, 0);
  EXPECT_TRUE(fs::exists(root_ + "/GHOST/keep.ini"));
  EXPECT_TRUE(fs::exists(root_ + "/GHOST/keep.tmp"));
}

TEST_F(OperationsTest, DeleteRefusesHostileNames) {
  fs::create_directories(root_ + "/outside");
  WriteFileBytes(root_ + "/outside/keep.ini", "x");
  WriteFileBytes(root_ + "/keep.tmp", "x");
  for (const char* name : {"..", ".", "", "../outside", "a/b", "a\\b", "tab\tname"}) {
    EXPECT_EQ(index_->DeleteIndexFile(name), CINDEXERR_FAILED) << name;
  }
  EXPECT_EQ(index_->DeleteIndexFile(nullptr), CINDEXERR_FAILED);
  EXPECT_EQ(log_->deleteIndexCalls, 0);
  EXPECT_TRUE(fs::exists(root_ + "/outside/keep.ini"));
  EXPECT_TRUE(fs::exists(root_ + "/keep.tmp"));
}

class StoppedEngineTest : public EngineTest {
 protected:
  const char* Variant() const override { return "fail_init"; }
};

TEST_F(StoppedEngineTest, DeleteNeedsOnlyALoadedEngine) {
  Register("ALPHA");
  CINDEX index;
  ASSERT_EQ(index.IsValid(), 1);
  ASSERT_EQ(index.IsEngineInitialized(), 0);
  CIDXDEF definition = Definition("ALPHA");
  EXPECT_EQ(index.UpdateIndexFile(definition), CINDEXERR_FAILED);
  EXPECT_EQ(index.CreateIndexFile(definition), CINDEXERR_FAILED);
  EXPECT_EQ(index.DeleteIndexFile("ALPHA"), CINDEXERR_OK);
  EXPECT_EQ(log_->deleteIndexCalls, 1);
}

}  // namespace
}  // namespace idxlib_test
