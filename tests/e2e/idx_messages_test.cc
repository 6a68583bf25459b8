// idx names the true cause of a failure: a folder or store without write
// permission is neither "busy" nor "damaged" nor a full disk, a path
// through a file or an unreadable folder is not "missing". idx runs as an
// ordinary user here, so that file modes bind it.
#include <sys/stat.h>

#include "e2e_support_posix.h"

namespace e2e {
namespace {

class IdxMessagesTest : public IdxTest {
 protected:
  void SetUp() override {
    IdxTest::SetUp();
    if (HasFatalFailure()) return;
    WriteFile(Path("tree/a.txt"), "walrus\n");
    WriteFile(Path("tree/locked/b.txt"), "walrus\n");
    MakeOwnedByUnprivilegedUser(root_);
    IdxRun created = RunIdxUnprivileged({"create", "Modes", "--location", Path("tree")});
    ASSERT_EQ(created.status, 0) << created.err;
    name_ = created.out.substr(std::string("created index ").size(), 7);
  }

  std::string name_;
};

TEST_F(IdxMessagesTest, FailuresNameTheirTrueCause) {
  struct Case {
    std::string changed;  // made of `mode` for the case, then 0755 again
    mode_t mode;
    std::vector<std::string> args;
    std::string says;
    std::string never;
  };
  const std::string index_folder = Path("base/" + name_);
  const std::string index_file = index_folder + "/index.ix";
  ASSERT_EQ(RunIdxUnprivileged({"create", "Second", "--location", Path("tree")}).status, 0);
  const std::vector<Case> cases = {
      {index_folder, 0555, {"update", name_}, "permission denied", "in use"},
      {index_folder, 0555, {"rebuild", name_}, "permission denied", "in use"},
      {index_file, 0, {"search", "walrus", "-i", name_}, "cannot be read: permission denied",
       "not writable"},
      // Among several indexes, the one that stops the search is named.
      {index_file, 0, {"search", "walrus"}, "index " + name_ + " failed: its file",
       "not writable"},
      {Path("registry.db"), 0444, {"create", "Other", "--location", Path("tree")},
       "registry store '" + Path("registry.db") + "' cannot be written: permission denied",
       "index folder"},
      {Path("registry.db"), 0444, {"basedir", Path("elsewhere")}, "permission denied", "check"},
      {Path("tree/locked"), 0, {"create", "Other", "--location", Path("tree/locked")},
       "cannot be read: permission denied", "created"},
      {Path("tree/locked"), 0, {"which", Path("tree/locked/b.txt")}, "permission denied",
       "does not exist"},
      {"", 0, {"create", "Other", "--location", Path("tree"), "--index-dir", Path("tree/a.txt")},
       "is not a folder", "does not exist"},
      {"", 0, {"create", "Other", "--location", Path("tree/a.txt")}, "is not a folder",
       "does not exist"},
      {"", 0, {"which", Path("tree/a.txt/b")}, "a part of its path is a file", "covered"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1] + " with " + c.changed);
    if (!c.changed.empty()) {
      ASSERT_EQ(chmod(c.changed.c_str(), c.mode), 0);
    }
    IdxRun run = RunIdxUnprivileged(c.args);
    if (!c.changed.empty()) {
      ASSERT_EQ(chmod(c.changed.c_str(), c.mode == 0444 || c.changed == index_file ? 0644 : 0755),
                0);
    }
    EXPECT_EQ(run.status, 3) << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find(c.never), std::string::npos) << run.err;
  }
  // The index is whole after all this, and may be searched where its folder
  // may only be read.
  ASSERT_EQ(chmod(index_folder.c_str(), 0555), 0);
  IdxRun found = RunIdxUnprivileged({"search", "walrus", "-i", name_});
  ASSERT_EQ(chmod(index_folder.c_str(), 0755), 0);
  EXPECT_EQ(found.status, 0) << found.err;
}

}  // namespace
}  // namespace e2e
