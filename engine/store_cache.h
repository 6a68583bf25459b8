// Indexes kept open between the searches of a process, so that a host that
// searches again does not pay for opening the index each time. An entry is
// used only while the folder's index file is still the one that was opened
// (a rebuild puts a new file in place). Thread-safe; a store taken out is
// used by one search only until it is given back.
//
// A cached store's connection has no mutex of its own (IndexStore::Open for
// reading), so no two threads may hold one store at once. The cache keeps
// that: Take moves the store out of its list under the cache's lock, so a
// store is either in the list or held by the one search that took it, never
// both; Give puts it back under the same lock only after that search is done
// with it, so the next taker's use begins after the last one's ended; Forget,
// Clear and the eviction in Give close only stores in the list, none held.
#ifndef ENGINE_STORE_CACHE_H_
#define ENGINE_STORE_CACHE_H_

#include <memory>
#include <string>

#include "index_store.h"

namespace dtss {

class StoreCache {
 public:
  // The cached store of the folder, or null (then open one).
  static std::unique_ptr<IndexStore> Take(const std::string& folder);
  // Keeps a store after a search; the oldest entries go past a few.
  static void Give(const std::string& folder, std::unique_ptr<IndexStore> store);
  // Closes the folder's store (before its index is deleted or replaced), or
  // all. A store taken out meanwhile is not closed.
  static void Forget(const std::string& folder);
  static void Clear();
};

}  // namespace dtss

#endif  // ENGINE_STORE_CACHE_H_
