#include "background_sink.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace dtss {
namespace {

std::vector<WalkedFile> Batch(int first, int count) {
  std::vector<WalkedFile> batch;
  for (int i = first; i < first + count; ++i) batch.push_back(WalkedFile{std::to_string(i), 0, 0});
  return batch;
}

// The consumer sees every batch whole and in the order pushed; one that
// says false ends it, and every later push and the finish say so.
TEST(BackgroundSinkTest, BatchesArriveInOrderUntilTheConsumerStops) {
  for (int stopAt : {-1, 0, 7}) {
    std::vector<std::string> seen;
    int batches = 0;
    BackgroundSink sink([&](std::vector<WalkedFile>* batch) {
      for (const WalkedFile& f : *batch) seen.push_back(f.path);
      return batches++ != stopAt;
    });
    bool refused = false;
    for (int b = 0; b < 40; ++b) {
      std::vector<WalkedFile> batch = Batch(b * 3, 3);
      if (!sink.Push(&batch)) refused = true;
      EXPECT_TRUE(batch.empty());
    }
    EXPECT_EQ(sink.Finish(), stopAt < 0) << stopAt;
    EXPECT_EQ(refused, stopAt >= 0 && stopAt < 39) << stopAt;
    const size_t expected = stopAt < 0 ? 120 : static_cast<size_t>(stopAt + 1) * 3;
    ASSERT_EQ(seen.size(), expected) << stopAt;
    for (size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], std::to_string(i));
    EXPECT_EQ(sink.Finish(), stopAt < 0);  // a second finish changes nothing
  }
}

}  // namespace
}  // namespace dtss
