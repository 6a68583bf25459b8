#include "small_page_cache.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <memory>

#include "index_store.h"
#include "test_support.h"

namespace {

using dtss::IndexStore;

int64_t CacheSize(sqlite3* db) {
  sqlite3_stmt* stmt = nullptr;
  int64_t size = 0;
  if (sqlite3_prepare_v2(db, "PRAGMA main.cache_size", -1, &stmt, nullptr) == SQLITE_OK &&
      sqlite3_step(stmt) == SQLITE_ROW) {
    size = sqlite3_column_int64(stmt, 0);
  }
  sqlite3_finalize(stmt);
  return size;
}

TEST(SmallPageCacheTest, HeldWhileItLivesOnAStoreNotSearchedBefore) {
  idxlib_testing::TempFolder folder;
  std::unique_ptr<IndexStore> store;
  ASSERT_EQ(IndexStore::Create(folder.Path("index.ix"), dtss::FoldSettings(), &store).number, 0);
  sqlite3* db = store->db();
  // A size in KiB (negative) and one in pages (positive) both come back.
  for (const char* before : {"PRAGMA cache_size=-16384", "PRAGMA cache_size=3000"}) {
    ASSERT_EQ(sqlite3_exec(db, before, nullptr, nullptr, nullptr), SQLITE_OK);
    const int64_t size = CacheSize(db);
    {
      dtss::SmallPageCache small(store.get(), 512);
      EXPECT_EQ(CacheSize(db), -512) << before;
    }
    EXPECT_EQ(CacheSize(db), size) << before;
  }
  // A store kept open after a search keeps its cache for the searches after.
  store->SetSearchedBefore();
  {
    dtss::SmallPageCache small(store.get(), 512);
    EXPECT_EQ(CacheSize(db), 3000);
  }
  EXPECT_EQ(CacheSize(db), 3000);
}

}  // namespace
