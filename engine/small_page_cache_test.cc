#include "small_page_cache.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>

namespace {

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

TEST(SmallPageCacheTest, HoldsItsSizeWhileItLivesAndGivesTheOldOneBack) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
  // A size in KiB (negative) and one in pages (positive) both come back.
  for (const char* before : {"PRAGMA cache_size=-16384", "PRAGMA cache_size=3000"}) {
    ASSERT_EQ(sqlite3_exec(db, before, nullptr, nullptr, nullptr), SQLITE_OK);
    const int64_t size = CacheSize(db);
    {
      dtss::SmallPageCache small(db, 512);
      EXPECT_EQ(CacheSize(db), -512) << before;
    }
    EXPECT_EQ(CacheSize(db), size) << before;
  }
  sqlite3_close(db);
}

TEST(SmallPageCacheTest, ACacheThatHoldsMoreIsLeftForTheSearchesAfter) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db,
                         "PRAGMA cache_size=-16384; CREATE TABLE t(b BLOB);"
                         "WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n"
                         " WHERE k < 400) INSERT INTO t SELECT zeroblob(4000) FROM n;",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);  // about 1.6 MB of pages in the cache
  {
    dtss::SmallPageCache small(db, 512);
    EXPECT_EQ(CacheSize(db), -16384);
  }
  EXPECT_EQ(CacheSize(db), -16384);
  sqlite3_close(db);
}

}  // namespace
