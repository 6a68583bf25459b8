// idx over damaged indexes: `idx check` tells sound from damaged and says
// what to run; a search or update that meets damage exits 7, and a rebuild
// mends it.
#include <dirent.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "e2e_support.h"

namespace e2e {
namespace {

class IdxDamageTest : public IdxTest {
 protected:
  // An index over a few files in its own folder under "ix"; its short name.
  std::string MakeIndex(const std::string& description) {
    for (int i = 0; i < 30; ++i) {
      WriteFile(Path(description + "/f" + std::to_string(i) + ".txt"),
                "walrus kettle word" + std::to_string(i) + "\n");
    }
    std::filesystem::create_directory(Path("ix"));
    return CreateIndex(description, {"--location", Path(description), "--index-dir", Path("ix")});
  }

  std::string Folder(const std::string& name) { return Path("ix/" + name); }

  // The part files of an index (none when its words are all in index.ix).
  std::vector<std::string> Parts(const std::string& name) {
    std::vector<std::string> parts;
    if (DIR* dir = opendir(Folder(name).c_str())) {
      while (dirent* e = readdir(dir)) {
        std::string file = e->d_name;
        if (file.compare(0, 6, "index-") == 0 && file.size() > 9 &&
            file.compare(file.size() - 3, 3, ".ix") == 0) {
          parts.push_back(Folder(name) + "/" + file);
        }
      }
      closedir(dir);
    }
    return parts;
  }

  void FlipBit(const std::string& path, long offset) {
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.seekg(offset);
    char byte = 0;
    file.get(byte);
    file.seekp(offset);
    file.put(static_cast<char>(byte ^ 0x10));
  }
};

TEST_F(IdxDamageTest, CheckTellsSoundFromDamagedAndWhatToRun) {
  std::string sound = MakeIndex("sound");
  std::string hurt = MakeIndex("hurt");
  IdxRun all = RunIdx({"check"});
  EXPECT_EQ(all.status, 0) << all.err;
  EXPECT_NE(all.out.find("index " + sound + " is sound"), std::string::npos) << all.out;
  EXPECT_NE(all.out.find("index " + hurt + " is sound"), std::string::npos) << all.out;

  struct stat info {};
  ASSERT_EQ(stat((Folder(hurt) + "/index.ix").c_str(), &info), 0);
  FlipBit(Folder(hurt) + "/index.ix", info.st_size / 2 + 123);
  IdxRun one = RunIdx({"check", "hurt"});
  EXPECT_EQ(one.status, 7) << one.out << one.err;
  EXPECT_NE(one.out.find("index " + hurt + " is damaged:\n  index.ix: "), std::string::npos)
      << one.out;
  EXPECT_NE(one.err.find("run 'idx rebuild " + hurt + "'"), std::string::npos) << one.err;
  all = RunIdx({"check"});
  EXPECT_EQ(all.status, 7);
  EXPECT_NE(all.out.find("index " + sound + " is sound"), std::string::npos) << all.out;

  ASSERT_EQ(RunIdx({"rebuild", hurt}).status, 0);
  EXPECT_EQ(RunIdx({"check", hurt}).status, 0);
  EXPECT_EQ(RunIdx({"check", "nosuch"}).status, 4);
  EXPECT_EQ(RunIdx({"check", "a", "b"}).status, 2);
}

// An emptied file of the index: index.ix itself, or a part of it where the
// build made parts.
TEST_F(IdxDamageTest, EmptiedIndexFileFailsSearchUpdateAndCheck) {
  std::string name = MakeIndex("books");
  for (size_t k = 0;; ++k) {
    // A rebuild names its parts anew.
    std::vector<std::string> files = Parts(name);
    files.push_back(Folder(name) + "/index.ix");
    if (k >= files.size()) break;
    const std::string file = files[k];
    SCOPED_TRACE(file);
    WriteFile(file, "");
    EXPECT_EQ(RunIdx({"search", "walrus", "-i", name}).status, 7);
    IdxRun update = RunIdx({"update", name});
    EXPECT_EQ(update.status, 7) << update.out << update.err;
    EXPECT_EQ(RunIdx({"check", name}).status, 7);
    EXPECT_EQ(RunIdx({"search", "walrus", "-i", name}).status, 7);  // the update mended nothing
    ASSERT_EQ(RunIdx({"rebuild", name}).status, 0);
    EXPECT_EQ(RunIdx({"search", "walrus", "-i", name}).status, 0);
    EXPECT_EQ(RunIdx({"check", name}).status, 0);
  }
}

}  // namespace
}  // namespace e2e
