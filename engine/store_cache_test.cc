#include "store_cache.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "index_store.h"
#include "test_support.h"

namespace {

using dtss::IndexStore;
using dtss::StoreCache;

class StoreCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::unique_ptr<IndexStore> made;
    ASSERT_EQ(IndexStore::Create(folder_.Path("index.ix"), dtss::FoldSettings(), &made).number, 0);
    ASSERT_EQ(made->Finish(), SQLITE_OK);
  }
  void TearDown() override { StoreCache::Clear(); }

  std::unique_ptr<IndexStore> OpenForSearch() {
    std::unique_ptr<IndexStore> store;
    EXPECT_EQ(IndexStore::Open(folder_.path(), false, &store).number, 0);
    return store;
  }

  idxlib_testing::TempFolder folder_;
};

// A search's connection goes without its own mutex; a job's, lent to its
// helper threads, keeps it.
TEST_F(StoreCacheTest, OnlyASearchesConnectionGoesWithoutItsMutex) {
  for (bool forWriting : {false, true}) {
    std::unique_ptr<IndexStore> store;
    ASSERT_EQ(IndexStore::Open(folder_.path(), forWriting, &store).number, 0);
    EXPECT_EQ(sqlite3_db_mutex(store->db()) != nullptr, forWriting) << forWriting;
  }
}

TEST_F(StoreCacheTest, AStoreTakenOutIsNotHandedOutAgainUntilGivenBack) {
  std::unique_ptr<IndexStore> store = OpenForSearch();
  ASSERT_TRUE(store);
  IndexStore* kept = store.get();
  StoreCache::Give(folder_.path(), std::move(store));
  std::unique_ptr<IndexStore> first = StoreCache::Take(folder_.path());
  EXPECT_EQ(first.get(), kept);
  EXPECT_FALSE(StoreCache::Take(folder_.path()));
  StoreCache::Give(folder_.path(), std::move(first));
  StoreCache::Forget(folder_.path());
  EXPECT_FALSE(StoreCache::Take(folder_.path()));
}

// Threads that take, use and give back the folder's stores over and over:
// a store must never be held by two of them at once, and none is lost.
TEST_F(StoreCacheTest, NoTwoThreadsHoldOneStoreAtOnce) {
  constexpr int kStores = 2, kThreads = 6, kRounds = 1500;
  std::vector<IndexStore*> stores;
  for (int i = 0; i < kStores; ++i) {
    std::unique_ptr<IndexStore> store = OpenForSearch();
    ASSERT_TRUE(store);
    stores.push_back(store.get());
    StoreCache::Give(folder_.path(), std::move(store));
  }
  std::vector<std::atomic<int>> holders(kStores);
  std::atomic<int> doubles{0};
  auto work = [&] {
    for (int round = 0; round < kRounds; ++round) {
      std::unique_ptr<IndexStore> store = StoreCache::Take(folder_.path());
      if (!store) continue;
      int i = 0;
      while (i < kStores && stores[static_cast<size_t>(i)] != store.get()) ++i;
      ASSERT_LT(i, kStores);
      if (holders[static_cast<size_t>(i)].fetch_add(1) != 0) ++doubles;
      // Use the connection while it is held (a statement that reads no file,
      // so that the rounds stay quick where file locks are slow).
      ASSERT_EQ(store->Exec("SELECT 1"), SQLITE_OK);
      holders[static_cast<size_t>(i)].fetch_sub(1);
      StoreCache::Give(folder_.path(), std::move(store));
    }
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) threads.emplace_back(work);
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(doubles.load(), 0);
  int back = 0;
  while (StoreCache::Take(folder_.path())) ++back;
  EXPECT_EQ(back, kStores);
}

}  // namespace
