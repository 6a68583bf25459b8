// A page cache kept small while pages are read once each: their buffers
// are recycled instead of taking fresh memory (and the system's page faults)
// for every page read. The first search of a connection reads nearly every
// page for the first time, so this costs it less than a cache that grows.
#ifndef ENGINE_SMALL_PAGE_CACHE_H_
#define ENGINE_SMALL_PAGE_CACHE_H_

#include <cstdint>

struct sqlite3;

namespace dtss {

class IndexStore;

// While it lives, the main database of `store` keeps a page cache of at
// most `kibibytes` KiB; the size before is set again at its end. Pages read
// in ascending order of their tree (a cursor's steps, look-ups of keys in
// order) are read no more often than with a larger cache. A store searched
// before (IndexStore::SearchedBefore) is left as it is, so that the
// searches after find in its cache what this one reads.
class SmallPageCache {
 public:
  SmallPageCache(IndexStore* store, int kibibytes);
  ~SmallPageCache();
  SmallPageCache(const SmallPageCache&) = delete;
  SmallPageCache& operator=(const SmallPageCache&) = delete;

 private:
  sqlite3* db_;
  int64_t before_ = 0;
  bool known_ = false;
};

}  // namespace dtss

#endif  // ENGINE_SMALL_PAGE_CACHE_H_
