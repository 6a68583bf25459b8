// The preparer's memory budget: a document that the extractor worker reads
// holds only its bytes here, so the files behind it go on being prepared
// while the worker works; the writer still takes every file in order.
#include "file_preparer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "test_support.h"

namespace dtss {
namespace {

void Write(const std::string& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

// The extractor worker beside the engine this test was built with.
std::string WorkerBesideTheEngine() {
  std::string engine = DTSS_ENGINE_PATH;
  size_t slash = engine.find_last_of("/\\");
  return slash == std::string::npos ? std::string() : engine.substr(0, slash + 1) + "dtss-extract";
}

TEST(FilePreparerTest, ALargeDocumentInTheWorkerHoldsUpNoOtherFile) {
  WorkerLimits limits = DefaultWorkerLimits(size_t{64} << 20);
  limits.program = WorkerBesideTheEngine();
  if (!std::ifstream(limits.program).good()) GTEST_SKIP() << "no extractor worker in this build";
  limits.secondsPerFile = 600;
  idxlib_testing::TempFolder folder;
  idxlib_testing::ScopedEnv faults("IDXLIB_WORKER_FAULTS", "1");
  // Counted three times over, as a file read here is, it would take more
  // than the whole budget: its bytes alone fit.
  std::string document = "%PDF-1.4\n%idxlib-fault:hang\n";
  document.resize(size_t{7} << 20, ' ');
  Write(folder.Path("large.pdf"), document);
  const int kOthers = 20;
  for (int i = 0; i < kOthers; ++i) {
    Write(folder.Path(std::to_string(i) + ".txt"), "word" + std::to_string(i));
  }

  FoldSettings fold;
  auto preparer = std::make_unique<FilePreparer>(false, 4, size_t{64} << 20, fold,
                                                 TextForm::kZstd, 2, limits);
  // One file before the document, which the writer has not taken, and the
  // rest behind it.
  preparer->Add(folder.Path("0.txt"), 5);
  preparer->Add(folder.Path("large.pdf"), document.size());
  for (int i = 1; i < kOthers; ++i) preparer->Add(folder.Path(std::to_string(i) + ".txt"), 6);
  // The worker never answers for the document: every other file is done
  // while it waits (a generous bound for a loaded machine).
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (preparer->prepared() < kOthers && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(preparer->prepared(), static_cast<size_t>(kOthers));
  PreparedFile file;
  ASSERT_TRUE(preparer->Take(&file, nullptr));
  EXPECT_EQ(file.stream, std::string(kWordStreamMark, 2) + "word0 ");
  // Giving up the wait for the document; the worker stops with the preparer.
  EXPECT_FALSE(preparer->Take(&file, [] { return false; }));
  preparer.reset();
}

TEST(FilePreparerTest, FilesAreTakenInOrderWithTheirWords) {
  idxlib_testing::TempFolder folder;
  const int kFiles = 40;
  FoldSettings fold;
  FilePreparer preparer(false, 4, size_t{64} << 20, fold, TextForm::kZstd, 4);
  for (int i = 0; i < kFiles; ++i) {
    std::string path = folder.Path(std::to_string(i) + ".txt");
    // Sizes across the budget's scale, so that files wait for room, and
    // the largest until the writer waits for them.
    std::string text((static_cast<size_t>(i) % 5) * (size_t{1500} << 10), 'x');
    text += " Word" + std::to_string(i);
    Write(path, text);
    preparer.Add(path, text.size());
  }
  for (int i = 0; i < kFiles; ++i) {
    PreparedFile file;
    ASSERT_TRUE(preparer.Take(&file, nullptr));
    std::string last = "word" + std::to_string(i) + " ";
    ASSERT_GE(file.stream.size(), last.size());
    EXPECT_EQ(file.stream.substr(file.stream.size() - last.size()), last) << i;
    EXPECT_FALSE(file.packed.empty());
  }
  EXPECT_EQ(preparer.queued(), 0u);
}

}  // namespace
}  // namespace dtss
