// A search's existence checks give the same answers, stale counts and times
// whether its listing lets them look the files up ahead or not, and whatever
// the listing holds.
#include "search/found_file_checks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/test_support.h"

namespace {

using idxlib::FoundFileChecks;
using idxlib::FoundFileTime;
using idxlib_testing::JoinPath;

// What a listing file holds against the questions asked.
enum class Listing { kNone, kSameOrder, kReversed, kOtherPaths, kMissingFile };

// One call to Exists: the path to ask about and the hits that count as stale if it turns out to be
// gone.
struct Question {
  std::string path;
  int64_t hits;
};

// All that one run over the questions yields. The two vectors run parallel to questions_, index
// for index.
struct Answers {
  std::vector<bool> exists;
  std::vector<FoundFileTime> times;
  long stale_files;
  int64_t stale_hits;
};

class FoundFileChecksTest : public idxlib_test::IsolatedTest {
 protected:
  // Enough files for the look-ahead's threads: existing files, files gone
  // since they were found, folders, and one path asked twice.
  void SetUp() override {
    // The override replaces the base's setup, so it has to be called by name.
    IsolatedTest::SetUp();
    for (int i = 0; i < 800; ++i) {
      std::string path = JoinPath(folder_.path(), "f" + std::to_string(i) + ".txt");
      // Of every ten paths, the one ending in 3 becomes a folder, the one ending in 7 is never
      // created, and the other eight become files. A folder counts as gone, because only a file
      // satisfies Exists.
      if (i % 10 == 3) {
        ASSERT_TRUE(CreateDirectoryA(path.c_str(), nullptr));
      } else if (i % 10 != 7) {
        idxlib_test::WriteFileBytes(path, std::to_string(i));
      }
      questions_.push_back(Question{path, i});
    }
    // f7.txt is one of the paths never created, so the repeat tests that a stale path is counted
    // once.
    questions_.push_back(questions_[7]);
  }

  std::string WriteListing(Listing kind) const {
    std::string path = JoinPath(folder_.path(), "listing.lst");
    if (kind == Listing::kNone) return std::string();
    if (kind == Listing::kMissingFile) return path;
    std::vector<Question> listed = questions_;
    if (kind == Listing::kReversed) std::reverse(listed.begin(), listed.end());
    std::string text;
    // One line per question: the path, an arrow and the hits. The other-paths kind adds a suffix
    // to each path, so no line names a path that is asked about.
    for (const Question& q : listed) {
      text += (kind == Listing::kOtherPaths ? q.path + ".other" : q.path) + " -> " +
              std::to_string(q.hits) + "\n";
    }
    idxlib_test::WriteFileBytes(path, text);
    return path;
  }

  Answers Ask(const std::string& listing) const {
    FoundFileChecks checks(false, listing.empty() ? nullptr : listing.c_str());
    Answers answers;
    for (const Question& q : questions_) {
      // Fresh for each question, so no time carries over from the path before.
      FoundFileTime time;
      answers.exists.push_back(checks.Exists(q.path.c_str(), q.hits, &time));
      answers.times.push_back(time);
    }
    answers.stale_files = checks.stale_files();
    answers.stale_hits = checks.stale_hits();
    return answers;
  }

  std::vector<Question> questions_;
};

TEST_F(FoundFileChecksTest, AnswersDoNotDependOnTheListing) {
  const Answers expected = Ask(std::string());
  // Fixes the baseline in absolute numbers, since the comparisons below would also pass if all
  // runs were wrong alike. Out of 800 paths, 80 folders and 80 missing files leave 640. The
  // repeated path adds another false answer, 161 in all, but no further stale file.
  ASSERT_EQ(std::count(expected.exists.begin(), expected.exists.end(), true), 640);
  EXPECT_EQ(expected.stale_files, 160);  // the gone files and the folders, each once
  const struct {
    const char* name;
    Listing listing;
  } cases[] = {
      {"listing in the order asked", Listing::kSameOrder},
      {"listing in another order", Listing::kReversed},
      {"listing of other paths", Listing::kOtherPaths},
      {"listing that cannot be read", Listing::kMissingFile},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Answers answers = Ask(WriteListing(c.listing));
    EXPECT_EQ(answers.exists, expected.exists);
    // Fatal, because the loop indexes both vectors by the same i.
    ASSERT_EQ(answers.times.size(), expected.times.size());
    for (size_t i = 0; i < answers.times.size(); ++i) {
      EXPECT_EQ(answers.times[i].known, expected.times[i].known) << questions_[i].path;
      // Compared even where the time is not known, so whatever a look-up leaves for a folder or a
      // missing file must match too. Writing the listing alters none of the paths asked about, so
      // their times stay comparable between runs.
      EXPECT_EQ(answers.times[i].last_write.dwLowDateTime,
                expected.times[i].last_write.dwLowDateTime)
          << questions_[i].path;
      EXPECT_EQ(answers.times[i].last_write.dwHighDateTime,
                expected.times[i].last_write.dwHighDateTime)
          << questions_[i].path;
    }
    EXPECT_EQ(answers.stale_files, expected.stale_files);
    // Hits equal the file number, so the stale ones add up to 64000; counting f7.txt twice would
    // give 64007.
    EXPECT_EQ(answers.stale_hits, expected.stale_hits);
  }
}

}  // namespace
