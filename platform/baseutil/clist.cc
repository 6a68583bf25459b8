// CLIST: the list of raw items or of objects made through a CBASE prototype.
#include "baseutil/clist.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Longest list; keeps the special indexes and the pointer array's byte size
// out of reach.
constexpr unsigned int kMaxItems = 0x7FFFFFFFu;
// The count given at construction is a hint for the room first set aside,
// never trusted beyond this.
constexpr unsigned int kMaxHintedRoom = 1u << 16;

// Makes a copy of prototype in storage of its own class's size; null on
// failure or when the prototype reports a size too small for a CBASE.
CBASE* CopyPrototype(const CBASE* prototype) {
  const unsigned int size = prototype->vGetSize();
  if (size < sizeof(CBASE)) return nullptr;
  void* storage = malloc(size);
  if (storage == nullptr) return nullptr;
  CBASE* copy = static_cast<CBASE*>(storage);
  prototype->vCallConstructor(copy);
  copy->vCopy(*prototype);
  return copy;
}

void DestroyObject(CBASE* object) {
  if (object == nullptr) return;
  object->vCallDestructor();
  free(object);
}

// Stable merge of the sorted runs [0, middle) and [middle, count) of items,
// through scratch (room for count pointers).
void Merge(void** items, unsigned int middle, unsigned int count, void** scratch,
           CLISTCOMPARE compare) {
  memcpy(scratch, items, count * sizeof(void*));
  unsigned int left = 0;
  unsigned int right = middle;
  unsigned int out = 0;
  while (left < middle && right < count) {
    // Ties take the left run first: that keeps equal items in their order.
    if (compare(scratch[right], scratch[left]) < 0) {
      items[out++] = scratch[right++];
    } else {
      items[out++] = scratch[left++];
    }
  }
  while (left < middle) items[out++] = scratch[left++];
  while (right < count) items[out++] = scratch[right++];
}

void MergeSort(void** items, unsigned int count, void** scratch, CLISTCOMPARE compare) {
  if (count < 2) return;
  const unsigned int middle = count / 2;
  MergeSort(items, middle, scratch, compare);
  MergeSort(items + middle, count - middle, scratch, compare);
  Merge(items, middle, count, scratch, compare);
}

// Stable in place; used when no scratch room can be had.
void InsertionSort(void** items, unsigned int count, CLISTCOMPARE compare) {
  for (unsigned int i = 1; i < count; ++i) {
    void* item = items[i];
    unsigned int at = i;
    while (at > 0 && compare(item, items[at - 1]) < 0) {
      items[at] = items[at - 1];
      --at;
    }
    items[at] = item;
  }
}

}  // namespace

CLIST::CLIST(unsigned int item_size, unsigned int count, CLISTTYPE type)
    : item_size_(0), prototype_(nullptr), items_(nullptr), item_count_(0), item_capacity_(0) {
  Init(item_size, count, type);
}

CLIST::CLIST(const CBASE* prototype, unsigned int count, CLISTTYPE type)
    : item_size_(0), prototype_(nullptr), items_(nullptr), item_count_(0), item_capacity_(0) {
  (void)type;
  if (prototype == nullptr || !prototype->IsValidcBase()) return;
  prototype_ = CopyPrototype(prototype);
  if (prototype_ == nullptr) return;
  item_size_ = prototype_->vGetSize();
  const unsigned int room = count < kMaxHintedRoom ? count : kMaxHintedRoom;
  if (room > 0) {
    items_ = static_cast<void**>(malloc(room * sizeof(void*)));
    if (items_ != nullptr) item_capacity_ = room;
  }
}

CLIST::CLIST(const CLIST& source)
    : CBASE(source),
      item_size_(0),
      prototype_(nullptr),
      items_(nullptr),
      item_count_(0),
      item_capacity_(0) {
  *this = source;
}

CLIST::~CLIST() {
  DeleteAll();
  DestroyObject(prototype_);
  prototype_ = nullptr;
}

CLIST& CLIST::operator=(const CLIST& source) {
  if (this == &source) return *this;
  // Everything new is made before anything old goes: source may be one of
  // this list's own items (a list of lists).
  CBASE* prototype = nullptr;
  void** items = nullptr;
  unsigned int made = 0;
  bool ok = true;
  if (source.prototype_ != nullptr) {
    prototype = CopyPrototype(source.prototype_);
    ok = prototype != nullptr;
  }
  if (ok && source.item_count_ > 0) {
    items = static_cast<void**>(malloc(source.item_count_ * sizeof(void*)));
    ok = items != nullptr;
  }
  for (; ok && made < source.item_count_; ++made) {
    void* storage = malloc(source.item_size_);
    if (storage == nullptr) {
      ok = false;
      break;
    }
    if (prototype != nullptr) {
      CBASE* item = static_cast<CBASE*>(storage);
      prototype->vCallConstructor(item);
      item->vCopy(*static_cast<const CBASE*>(source.items_[made]));
    } else {
      memcpy(storage, source.items_[made], source.item_size_);
    }
    items[made] = storage;
  }
  // What is still needed of source is taken now: the old items go next.
  const unsigned int item_size =
      prototype != nullptr || source.prototype_ == nullptr ? source.item_size_ : 0;
  const unsigned int capacity = items != nullptr ? source.item_count_ : 0;
  CBASE::operator=(source);
  DeleteAll();
  DestroyObject(prototype_);
  prototype_ = prototype;
  item_size_ = item_size;
  items_ = items;
  item_count_ = made;
  item_capacity_ = capacity;
  if (!ok) DeleteAll();
  return *this;
}

int CLIST::Init(unsigned int item_size, unsigned int count, CLISTTYPE type) {
  (void)type;
  if (!IsValidcBase()) return 0;
  DeleteAll();
  DestroyObject(prototype_);
  prototype_ = nullptr;
  item_size_ = item_size;
  if (item_size == 0) return 0;
  const unsigned int room = count < kMaxHintedRoom ? count : kMaxHintedRoom;
  if (room > 0) {
    items_ = static_cast<void**>(malloc(room * sizeof(void*)));
    if (items_ != nullptr) item_capacity_ = room;
  }
  return 1;
}

int CLIST::IsValid() const { return IsValidcBase(); }

unsigned int CLIST::GetCount() const { return item_count_; }

void CLIST::DeleteAll() {
  // Last to first, as an array is destroyed.
  while (item_count_ > 0) FreeItem(items_[--item_count_]);
  free(items_);
  items_ = nullptr;
  item_capacity_ = 0;
}

void* CLIST::New() {
  // The signature alone, as GetItem and Delete trust the list: a memory
  // probe here would cost two system calls for every item appended.
  if (signature != kBaseSignature || item_size_ == 0 || item_count_ >= kMaxItems) return nullptr;
  if (item_count_ == item_capacity_) {
    unsigned int capacity = item_capacity_ < 8 ? 8 : item_capacity_ + item_capacity_ / 2;
    if (capacity > kMaxItems) capacity = kMaxItems;
    void** grown =
        static_cast<void**>(realloc(items_, static_cast<size_t>(capacity) * sizeof(void*)));
    if (grown == nullptr) return nullptr;
    items_ = grown;
    item_capacity_ = capacity;
  }
  void* item = NewItemStorage();
  if (item == nullptr) return nullptr;
  items_[item_count_++] = item;
  return item;
}

void* CLIST::GetItem(unsigned int index) const {
  if (index == kLastItem) index = item_count_ - 1;  // wraps past every index when empty
  return index < item_count_ ? items_[index] : nullptr;
}

int CLIST::Delete(unsigned int index) {
  if (index == kLastItem) index = item_count_ - 1;
  if (index >= item_count_) return 0;
  FreeItem(items_[index]);
  memmove(items_ + index, items_ + index + 1, (item_count_ - index - 1) * sizeof(void*));
  --item_count_;
  return 1;
}

void CLIST::Sort(CLISTCOMPARE compare) {
  if (compare == nullptr || item_count_ < 2) return;
  void** scratch = static_cast<void**>(malloc(item_count_ * sizeof(void*)));
  if (scratch == nullptr) {
    InsertionSort(items_, item_count_, compare);
    return;
  }
  MergeSort(items_, item_count_, scratch, compare);
  free(scratch);
}

void* CLIST::FindBinary(const void* key, CLISTCOMPARE compare, unsigned int* index) const {
  if (compare == nullptr) return nullptr;
  // The first position whose item is not less than key.
  unsigned int low = 0;
  unsigned int high = item_count_;
  while (low < high) {
    const unsigned int middle = low + (high - low) / 2;
    if (compare(key, items_[middle]) > 0) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  if (index != nullptr) *index = low;
  if (low < item_count_ && compare(key, items_[low]) == 0) return items_[low];
  return nullptr;
}

void CLIST::vCallConstructor(CBASE* where) const {
  if (where != nullptr) new (static_cast<void*>(where)) CLIST(0u, 0u, CLISTTYPE_DEFAULT);
}

void CLIST::vCallDestructor() { this->~CLIST(); }

void CLIST::vCopy(const CBASE& source) { *this = static_cast<const CLIST&>(source); }

unsigned int CLIST::vGetSize() const { return sizeof(CLIST); }

void* CLIST::NewItemStorage() const {
  void* storage = malloc(item_size_);
  if (storage == nullptr) return nullptr;
  if (prototype_ != nullptr) {
    prototype_->vCallConstructor(static_cast<CBASE*>(storage));
  } else {
    memset(storage, 0, item_size_);
  }
  return storage;
}

void CLIST::FreeItem(void* item) const {
  if (item == nullptr) return;
  if (prototype_ != nullptr) static_cast<CBASE*>(item)->vCallDestructor();
  free(item);
}
