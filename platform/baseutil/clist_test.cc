// CLIST: lists of CSTRING objects through a prototype, raw lists, sorting and
// binary search, copies, and lists of lists.
#include "baseutil/clist.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "baseutil/cstring.h"

namespace {

// Checks CLIST from outside, through lists whose items are CSTRING objects, raw zero-filled blocks
// or further lists. The tests make items with New, fill them in place and read them back with
// GetItem, where kLastItem stands for the last item. Texts turns a whole string list into a
// vector, so that content and order are compared in one step. FindBinary is called with the
// comparison that Sort used, since a binary search relies on the order the sort leaves. Signatures
// are zeroed by hand to see how a list treats a damaged object.
std::string ItemText(const CLIST& list, unsigned int index) {
  const CSTRING* item = static_cast<const CSTRING*>(list.GetItem(index));
  return item != nullptr ? static_cast<const char*>(*item) : "<none>";
}

std::vector<std::string> Texts(const CLIST& list) {
  std::vector<std::string> texts;
  for (unsigned int i = 0; i < list.GetCount(); ++i) texts.push_back(ItemText(list, i));
  return texts;
}

// Appends one item per text and writes the text into it, so the list must already be one that
// makes CSTRING items. A failed ASSERT leaves only this helper, not the test that called it.
void Fill(CLIST* list, const std::vector<std::string>& texts) {
  for (const std::string& text : texts) {
    CSTRING* item = static_cast<CSTRING*>(list->New());
    ASSERT_NE(item, nullptr);
    *item = text.c_str();
  }
}

// Orders CSTRING items by their text without regard to case.
int CompareNoCase(const void* left, const void* right) {
  return static_cast<const CSTRING*>(left)->CompareNoCase(*static_cast<const CSTRING*>(right));
}

TEST(ClistTest, PrototypeListMakesAndDeletesItems) {
  CSTRING prototype("not copied into items");
  CLIST list(&prototype, 100, CLISTTYPE_DEFAULT);
  ASSERT_NE(list.IsValid(), 0);
  EXPECT_EQ(list.GetCount(), 0u) << "the count is a hint only";

  Fill(&list, {"one", "two", "three", "four"});
  EXPECT_EQ(list.GetCount(), 4u);
  CSTRING* first = static_cast<CSTRING*>(list.GetItem(0));
  // The item must be a live object with its base part constructed, not just a block of the right
  // size.
  EXPECT_EQ(first->IsValidcBase(), 1);
  EXPECT_EQ(ItemText(list, kLastItem), "four");
  // With four items the valid indexes are 0 to 3, so 4 is the first one outside.
  EXPECT_EQ(list.GetItem(4), nullptr);
  EXPECT_EQ(list.GetItem(0xFFFFFFFFu), nullptr);

  // Removes "four", then "two" at index 1. Two items are left, so index 2 is out of range and
  // Delete reports 0.
  EXPECT_NE(list.Delete(kLastItem), 0);
  EXPECT_NE(list.Delete(1), 0);
  EXPECT_EQ(list.Delete(2), 0);
  EXPECT_EQ(Texts(list), (std::vector<std::string>{"one", "three"}));
  // Pointers handed out by GetItem must survive the removal of other items.
  EXPECT_EQ(list.GetItem(0), first) << "items stay where they are";

  // The list made its own copy of the prototype: the original may go.
  prototype = "changed";
  EXPECT_EQ(ItemText(*static_cast<CLIST*>(&list), 0), "one");
  CSTRING* fresh = static_cast<CSTRING*>(list.New());
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(std::string(static_cast<const char*>(*fresh)), "") << "new items are default objects";

  list.DeleteAll();
  EXPECT_EQ(list.GetCount(), 0u);
  // On an empty list kLastItem names nothing, so both the lookup and the delete must fail.
  EXPECT_EQ(list.GetItem(kLastItem), nullptr);
  EXPECT_EQ(list.Delete(kLastItem), 0);
  EXPECT_NE(list.New(), nullptr) << "still a list of strings";
}

TEST(ClistTest, RawItemsAreZeroFilledBlocks) {
  CLIST list(sizeof(int), 0, CLISTTYPE_DEFAULT);
  ASSERT_NE(list.IsValid(), 0);
  for (int i = 0; i < 50; ++i) {
    int* item = static_cast<int*>(list.New());
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(*item, 0);
    *item = i * 7;
  }
  // The last of 50 items has i = 49, and 49 * 7 = 343.
  EXPECT_EQ(*static_cast<int*>(list.GetItem(49)), 343);

  // Copied before item 0 of the original is overwritten with 99, so the copy must still read 0
  // there.
  CLIST copy(list);
  *static_cast<int*>(list.GetItem(0)) = 99;
  EXPECT_EQ(copy.GetCount(), 50u);
  EXPECT_EQ(*static_cast<int*>(copy.GetItem(0)), 0) << "a copy has items of its own";
  EXPECT_EQ(*static_cast<int*>(copy.GetItem(kLastItem)), 343);
}

TEST(ClistTest, KindOfItemAndInit) {
  CLIST none(nullptr, 0, CLISTTYPE_DEFAULT);
  EXPECT_NE(none.IsValid(), 0) << "a list of no kind still takes assignments";
  EXPECT_EQ(none.New(), nullptr);

  // The unsigned zeros select the constructor that takes an item size; a plain 0 could also
  // convert to a null prototype pointer.
  CLIST untyped(0u, 0u, CLISTTYPE_DEFAULT);
  EXPECT_EQ(untyped.New(), nullptr);
  // Init gives the list an item size after construction, and New works from then on.
  EXPECT_NE(untyped.Init(4, 0, CLISTTYPE_DEFAULT), 0);
  EXPECT_NE(untyped.New(), nullptr);

  CSTRING damaged;
  // Without its signature the string is no usable prototype, and the list ends up with no kind of
  // item.
  damaged.signature = 0;
  CLIST from_damaged(&damaged, 0, CLISTTYPE_DEFAULT);
  EXPECT_EQ(from_damaged.New(), nullptr);

  CSTRING prototype;
  CLIST strings(&prototype, 0, CLISTTYPE_DEFAULT);
  Fill(&strings, {"a"});
  // A size of 0 makes Init fail, yet the old string item is gone afterwards.
  EXPECT_EQ(strings.Init(0, 0, CLISTTYPE_DEFAULT), 0);
  EXPECT_EQ(strings.GetCount(), 0u);
  EXPECT_NE(strings.Init(8, 3, CLISTTYPE_DEFAULT), 0) << "now raw items";
  EXPECT_EQ(strings.GetCount(), 0u);
  void* raw = strings.New();
  ASSERT_NE(raw, nullptr);
  // All 8 bytes of a fresh raw item must be zero.
  EXPECT_EQ(memcmp(raw, "\0\0\0\0\0\0\0\0", 8), 0);

  strings.signature = 0;
  EXPECT_EQ(strings.IsValid(), 0);
  EXPECT_EQ(strings.New(), nullptr);
  // Init must refuse before it drops anything: the raw item made above is still counted.
  EXPECT_EQ(strings.Init(4, 0, CLISTTYPE_DEFAULT), 0);
  EXPECT_EQ(strings.GetCount(), 1u) << "a damaged list is not touched";
  // Put back so that the list is whole again when its destructor runs.
  strings.signature = kBaseSignature;
}

TEST(ClistTest, SortIsStableAndFindBinaryFindsTheFirstMatch) {
  CSTRING prototype;
  CLIST list(&prototype, 0, CLISTTYPE_DEFAULT);
  // Equal without regard to case: their first order must survive.
  Fill(&list, {"delta", "Alpha", "charlie", "ALPHA", "bravo", "alpha", "Echo", "BRAVO"});
  list.Sort(CompareNoCase);
  EXPECT_EQ(Texts(list), (std::vector<std::string>{"Alpha", "ALPHA", "alpha", "bravo", "BRAVO",
                                                   "charlie", "delta", "Echo"}));

  struct Case {
    const char* key;
    const char* found;  // null: not found
    unsigned int index;
  };
  const Case cases[] = {
      {"ALPHA", "Alpha", 0}, {"Bravo", "bravo", 3}, {"echo", "Echo", 7},
      {"aaa", nullptr, 0},   {"beta", nullptr, 3},  {"zulu", nullptr, 8},
  };
  // The index is checked on a miss too: it is where the key would have to be inserted. "beta"
  // belongs after the three alphas, so 3, and "zulu" after all eight items, so 8.
  for (const Case& c : cases) {
    const CSTRING key(c.key);
    // A value that no case expects, so an index left unwritten is noticed.
    unsigned int index = 12345;
    void* item = list.FindBinary(&key, CompareNoCase, &index);
    if (c.found == nullptr) {
      EXPECT_EQ(item, nullptr) << c.key;
    } else {
      ASSERT_NE(item, nullptr) << c.key;
      EXPECT_EQ(std::string(static_cast<const char*>(*static_cast<CSTRING*>(item))), c.found);
    }
    EXPECT_EQ(index, c.index) << c.key;
  }
  const CSTRING key("charlie");
  // The index pointer is optional.
  EXPECT_NE(list.FindBinary(&key, CompareNoCase, nullptr), nullptr);

  CLIST empty(&prototype, 0, CLISTTYPE_DEFAULT);
  empty.Sort(CompareNoCase);
  // Starts at 7 to show that a miss in an empty list still writes 0.
  unsigned int index = 7;
  EXPECT_EQ(empty.FindBinary(&key, CompareNoCase, &index), nullptr);
  EXPECT_EQ(index, 0u);
}

TEST(ClistTest, SortKeepsOrderOfEqualItemsInALongList) {
  CLIST list(2 * sizeof(int), 0, CLISTTYPE_DEFAULT);
  for (int i = 0; i < 1000; ++i) {
    int* item = static_cast<int*>(list.New());
    ASSERT_NE(item, nullptr);
    // The keys run 0, 7, 4, 1, 8, 5, 2, 9, 6, 3 and repeat, so each of the ten keys occurs 100
    // times and ties are plentiful.
    item[0] = (i * 37) % 10;  // key
    item[1] = i;              // first position
  }
  list.Sort([](const void* left, const void* right) {
    // Plain subtraction cannot overflow here, as the keys lie between 0 and 9.
    return *static_cast<const int*>(left) - *static_cast<const int*>(right);
  });
  for (unsigned int i = 1; i < list.GetCount(); ++i) {
    const int* before = static_cast<const int*>(list.GetItem(i - 1));
    const int* after = static_cast<const int*>(list.GetItem(i));
    // Neighbours must rise by key or, for equal keys, by first position, which holds only if the
    // sort is stable.
    ASSERT_TRUE(before[0] < after[0] || (before[0] == after[0] && before[1] < after[1])) << i;
  }
}

TEST(ClistTest, AssignmentReplacesItemsAndKind) {
  CSTRING prototype;
  CLIST source(&prototype, 0, CLISTTYPE_DEFAULT);
  Fill(&source, {"x", "y", "z"});

  // Starts as a raw list with an item in it, so the assignment has to replace both the items and
  // the kind.
  CLIST target(4u, 0u, CLISTTYPE_DEFAULT);
  ASSERT_NE(target.New(), nullptr);
  target = source;
  EXPECT_EQ(Texts(target), (std::vector<std::string>{"x", "y", "z"}));
  *static_cast<CSTRING*>(source.GetItem(0)) = "changed";
  EXPECT_EQ(ItemText(target, 0), "x") << "items are copies";
  CSTRING* made = static_cast<CSTRING*>(target.New());
  ASSERT_NE(made, nullptr) << "target took the kind of item too";
  EXPECT_EQ(made->IsValidcBase(), 1);

  target = target;
  // Three copied items and the one made above must all survive self-assignment.
  EXPECT_EQ(target.GetCount(), 4u);

  CLIST empty(&prototype, 0, CLISTTYPE_DEFAULT);
  target = empty;
  EXPECT_EQ(target.GetCount(), 0u);
}

TEST(ClistTest, ListsOfListsThroughTheListsOwnOperations) {
  CSTRING string_prototype;
  CLIST inner(&string_prototype, 0, CLISTTYPE_DEFAULT);
  Fill(&inner, {"p", "q"});

  // A CLIST prototype makes empty raw lists; assignment fills each one.
  CLIST outer(&inner, 0, CLISTTYPE_DEFAULT);
  CLIST* first = static_cast<CLIST*>(outer.New());
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetCount(), 0u);
  EXPECT_NE(first->IsValid(), 0);
  *first = inner;
  EXPECT_EQ(Texts(*first), (std::vector<std::string>{"p", "q"}));

  // Copying the outer list must copy the inner lists with their strings, not only their empty
  // shells.
  CLIST outer_copy(outer);
  EXPECT_EQ(Texts(*static_cast<CLIST*>(outer_copy.GetItem(0))),
            (std::vector<std::string>{"p", "q"}));

  // Assigning one of its own items to the list itself.
  outer = *first;
  EXPECT_EQ(Texts(outer), (std::vector<std::string>{"p", "q"}));
  EXPECT_EQ(inner.vGetSize(), sizeof(CLIST));
}

}  // namespace
