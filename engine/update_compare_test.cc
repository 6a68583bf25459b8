// How an update finds what changed: each walked file against the index's
// list of files, where names sort around the path separator, folders gone
// or turned into files, and a folder walked twice; and what an update
// leaves beside the index.

#include <filesystem>

#include "engine_fixture.h"

namespace dtss_test {
namespace {

using Names = std::vector<std::string>;

class UpdateCompareTest : public EngineTest {
 protected:
  // Files indexed and removed, as the last progress of the job says.
  std::pair<uint32_t, uint32_t> Counts() const {
    for (auto it = status_.rbegin(); it != status_.rend(); ++it) {
      if (!it->hasProgress) continue;
      uint32_t indexed = it->progress.filesIndexed;  // packed fields: copied, not bound
      uint32_t removed = it->progress.filesRemoved;
      return {indexed, removed};
    }
    return {0, 0};
  }
  void Remove(const std::string& relative) {
    std::filesystem::remove_all(docs_ + "/" + relative);
  }
};

// Names that sort just before and after the separator ("a-b.h", "a.h",
// "a/...", "a0.h") put a folder's own files between the files of its
// subfolders in path order; each change is found once, and nothing else.
TEST_F(UpdateCompareTest, EachChangeIsFoundWhereverItsNameSorts) {
  const Names fixture = {"a-b.h", "a.d/w.h", "a.h", "a/x.h", "a/y/z.h", "a0.h",
                         "b.h",   "sub/deep/f.h"};
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, bool>> locations;  // relative to docs_
    std::function<void()> change;
    uint32_t indexed, removed;
    Names after;
  };
  const std::vector<Case> cases = {
      {"nothing changed", {{"", true}}, [] {}, 0, 0, fixture},
      {"a file in a subfolder changed", {{"", true}},
       [this] { Doc("a/x.h", "commonword changed and longer"); }, 1, 0,
       fixture},
      {"a file before the separator removed", {{"", true}},
       [this] { Remove("a-b.h"); }, 0, 1,
       {"a.d/w.h", "a.h", "a/x.h", "a/y/z.h", "a0.h", "b.h", "sub/deep/f.h"}},
      {"a folder removed", {{"", true}}, [this] { Remove("a"); }, 0, 2,
       {"a-b.h", "a.d/w.h", "a.h", "a0.h", "b.h", "sub/deep/f.h"}},
      {"new files between a folder's subfolders", {{"", true}},
       [this] {
         Doc("a/x0.h", "commonword");
         Doc("a.g", "commonword");
         Doc("a/y/a.h", "commonword");
       },
       3, 0,
       {"a-b.h", "a.d/w.h", "a.g", "a.h", "a/x.h", "a/x0.h", "a/y/a.h", "a/y/z.h", "a0.h",
        "b.h", "sub/deep/f.h"}},
      {"a folder turned into a file", {{"", true}},
       [this] {
         Remove("sub");
         Doc("sub", "commonword in a file");
       },
       1, 1, {"a-b.h", "a.d/w.h", "a.h", "a/x.h", "a/y/z.h", "a0.h", "b.h", "sub"}},
      {"a folder walked twice, nothing changed", {{"a", false}, {"", true}},
       [] {}, 0, 0, fixture},
      {"a folder walked twice, a file removed from it", {{"a", false}, {"", true}},
       [this] { Remove("a/x.h"); }, 0, 1,
       {"a-b.h", "a.d/w.h", "a.h", "a/y/z.h", "a0.h", "b.h", "sub/deep/f.h"}},
      {"a location without subfolders keeps their files out", {{"a", false}},
       [this] { Remove("a/y"); }, 0, 0, {"a/x.h"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The engine lets go of the index it kept open from the last case.
    int16_t deleted = -1;
    api_.deleteIndex(index_.c_str(), &deleted);
    ASSERT_EQ(deleted, 0);
    for (const std::string& folder : {docs_, index_}) {
      for (const auto& e : std::filesystem::directory_iterator(folder)) std::filesystem::remove_all(e);
    }
    for (const std::string& f : fixture) Doc(f, "commonword");
    Selection s;
    for (const auto& l : c.locations) {
      s.locations.emplace_back(l.first.empty() ? docs_ : docs_ + "/" + l.first, l.second);
    }
    ASSERT_EQ(Index(index_, s), 0);
    c.change();
    IndexOptions update;
    update.create = false;
    ASSERT_EQ(Index(index_, s, update), 0);
    EXPECT_EQ(Counts(), std::make_pair(c.indexed, c.removed));
    EXPECT_EQ(Find("commonword"), c.after);
    // A second update finds nothing more to do.
    ASSERT_EQ(Index(index_, s, update), 0);
    EXPECT_EQ(Counts(), std::make_pair(0u, 0u));
  }
}

// An update leaves no journal content beside the index: the next process
// that opens it has nothing to fold in.
TEST_F(UpdateCompareTest, UpdateLeavesTheLogEmpty) {
  Doc("one.txt", "firstword");
  ASSERT_EQ(IndexDocs(), 0);
  Doc("two.txt", "secondword");
  IndexOptions update;
  update.create = false;
  ASSERT_EQ(IndexDocs(update), 0);
  std::error_code error;
  const auto size = std::filesystem::file_size(index_ + "/index.ix-wal", error);
  if (!error) {
    EXPECT_EQ(size, 0u);
  }
  EXPECT_EQ(Find("secondword"), (Names{"two.txt"}));
}

}  // namespace
}  // namespace dtss_test
