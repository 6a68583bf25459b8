// CLIST: an ordered list of items, either raw blocks of one size or objects
// of the class of one CBASE prototype, made, destroyed, copied and sized
// through the prototype's four virtual operations. Each item has storage of
// its own, so an item's address stays put while the list changes around it.
// Allocation never throws; a failed allocation makes the operation fail.
// Not thread-safe.
#ifndef BASEUTIL_CLIST_H_
#define BASEUTIL_CLIST_H_

#include "baseutil/cbase.h"

// The only list type in use.
enum CLISTTYPE { CLISTTYPE_DEFAULT = 1 };

// Index of the last item for GetItem and Delete.
constexpr unsigned int kLastItem = 0xFFFFFFFEu;

// Compares two items (pointers to them); negative, zero or positive.
typedef int (*CLISTCOMPARE)(const void* left, const void* right);

class BASEUTIL_API CLIST : public CBASE {
 public:
  // Supplied by idxlib: CLIST(0, 0, CLISTTYPE_DEFAULT).
  IDXLIB_SUPPLIED_API CLIST();
  // An empty list of raw items of item_size bytes (0: no kind of item yet,
  // so New fails until Init or an assignment gives one). `count` is only a
  // hint of how many items will come; room for them may be set aside.
  CLIST(unsigned int item_size, unsigned int count, CLISTTYPE type);
  // An empty list of objects of prototype's class; the list keeps a copy of
  // the prototype of its own. `count` as above. A null or invalid prototype
  // gives a list with no kind of item.
  CLIST(const CBASE* prototype, unsigned int count, CLISTTYPE type);
  CLIST(const CLIST& source);
  ~CLIST() override;
  // Replaces the items with copies of source's (and its kind of item).
  // On failure the list is left empty.
  CLIST& operator=(const CLIST& source);

  // Empties the list and makes it a list of raw items of item_size bytes;
  // non-zero on success (0 for item size 0 or an invalid list).
  int Init(unsigned int item_size, unsigned int count, CLISTTYPE type);

  // Non-zero when this is a sound list (a valid CBASE), whether or not it
  // has a kind of item yet: a default list is valid and takes the items of
  // an assignment.
  int IsValid() const;
  unsigned int GetCount() const;
  void DeleteAll();

  // Appends a new item (a default object of the prototype's class, or a
  // zero-filled block) and returns it; null on failure, also for a list
  // whose signature is damaged. REQUIRES: this is a live list (it is not
  // probed, for the sake of lists filled item by item).
  void* New();
  // The item at index (kLastItem: the last one), or null.
  void* GetItem(unsigned int index) const;
  // Deletes the item at index (kLastItem: the last one); non-zero when
  // there was one.
  int Delete(unsigned int index);

  // Sorts the items with compare (a stable sort: equal items keep their
  // order). Never fails; without spare memory it sorts in place, slower.
  void Sort(CLISTCOMPARE compare);
  // Binary search of a list sorted with compare: the first item that
  // compares equal to key (compare is called with key first), or null.
  // *index (may be null) receives its position, or where key would go.
  void* FindBinary(const void* key, CLISTCOMPARE compare, unsigned int* index) const;

  void vCallConstructor(CBASE* where) const override;
  void vCallDestructor() override;
  void vCopy(const CBASE& source) override;
  unsigned int vGetSize() const override;

 private:
  void* NewItemStorage() const;
  void FreeItem(void* item) const;

  unsigned int item_size_;  // bytes of a raw item, or of a prototype object
  CBASE* prototype_;        // owned; null for raw items
  void** items_;            // item_count_ pointers to owned items
  unsigned int item_count_;
  unsigned int item_capacity_;
};

#endif  // BASEUTIL_CLIST_H_
