/*
 * Holds open stores in one list behind a lock, newest first, for searches to take out and hand
 * back. Take unlinks the newest store of a folder and checks it after unlocking; Give marks it,
 * puts it in front and lets the list grow no longer than kMaxOpen.
 */
#include "store_cache.h"

#include <list>
#include <mutex>
#include <utility>

#include "file_system.h"

namespace dtss {
namespace {

constexpr size_t kMaxOpen = 8;

struct Entry {
  std::string folder;
  std::unique_ptr<IndexStore> store;
};

std::mutex g_mutex;
std::list<Entry>* g_entries = new std::list<Entry>;  // newest first

}  // namespace

std::unique_ptr<IndexStore> StoreCache::Take(const std::string& folder) {
  std::unique_ptr<IndexStore> store;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    for (auto it = g_entries->begin(); it != g_entries->end(); ++it) {
      if (it->folder == folder) {
        store = std::move(it->store);
        g_entries->erase(it);
        break;
      }
    }
  }
  // The store is out of the list by now, so this check and any closing need no lock.
  if (store && !store->StillCurrent()) store.reset();
  return store;
}

void StoreCache::Give(const std::string& folder, std::unique_ptr<IndexStore> store) {
  std::unique_ptr<IndexStore> dropped;
  store->SetSearchedBefore();
  std::lock_guard<std::mutex> lock(g_mutex);
  g_entries->push_front(Entry{folder, std::move(store)});
  if (g_entries->size() > kMaxOpen) g_entries->pop_back();
}

void StoreCache::Forget(const std::string& folder) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_entries->remove_if([&](const Entry& e) { return e.folder == folder; });
}

void StoreCache::Clear() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_entries->clear();
}

}  // namespace dtss
