/*
 * Shrinks a connection's page cache for the object's lifetime and puts the former size back at the
 * end, unless the store was searched before or that size could not be read.
 */
#include "small_page_cache.h"

#include <sqlite3.h>

#include <string>

#include "index_store.h"

namespace dtss {

SmallPageCache::SmallPageCache(IndexStore* store, int kibibytes) : db_(store->db()) {
  if (store->SearchedBefore()) return;  // its cache is left to keep what is read
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db_, "PRAGMA main.cache_size", -1, &stmt, nullptr) == SQLITE_OK &&
      sqlite3_step(stmt) == SQLITE_ROW) {
    before_ = sqlite3_column_int64(stmt, 0);
    known_ = true;
  }
  sqlite3_finalize(stmt);
  if (!known_) return;
  // SQLite takes a negative size as KiB and a positive one as pages.
  std::string sql = "PRAGMA main.cache_size=-" + std::to_string(kibibytes);
  sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr);
}

SmallPageCache::~SmallPageCache() {
  if (!known_) return;
  std::string sql = "PRAGMA main.cache_size=" + std::to_string(before_);
  sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr);
}

}  // namespace dtss
