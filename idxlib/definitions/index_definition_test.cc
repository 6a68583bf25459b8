// CIDXDEF construction, copying, validity, the CBASE slots and the plain
// functions.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "baseutil/baseutil.h"
#include "definitions/private_record.h"
#include "idxlib/idxlib.h"
#include "tests/test_support.h"

namespace {

using idxlib_test::Text;

void ExpectDefaultSchedule(const IDXSCHEDULE& schedule, int interval) {
  EXPECT_EQ(schedule.Mode, 1);
  EXPECT_EQ(schedule.Interval, interval);
  // Starting from zeros makes memcmp check every field, so a stray date or second in the default
  // time fails too.
  SYSTEMTIME expected = {};
  expected.wHour = 12;
  expected.wMinute = 30;
  EXPECT_EQ(std::memcmp(&schedule.Time, &expected, sizeof(expected)), 0);
}

// Gives each member that ExpectSameMembers compares a value unlike its default, and the seven
// texts all differ, so a member that a copy skips or swaps shows up. For example, Sensitivity goes
// from 1 to 3 and the rebuild interval from 15 to 40.
void Fill(CIDXDEF* d) {
  d->ShortIndexName = "N1";
  d->IndexDescription = "Description";
  d->IndexLocation = "/loc";
  d->IndexDir = "/loc/N1";
  d->FileTypeSet = "*.txt";
  d->FileLocationSet = "/docs|1";
  d->DataFileName = "/loc/N1/def.ini";
  d->Sensitivity = 3;
  d->ScanBinaryFiles = 0;
  d->ScheduledUpdate.Mode = 2;
  d->ScheduledUpdate.Time.wDay = 9;
  d->ScheduledRebuild.Interval = 40;
  d->LastUpdate.wYear = 2026;
  d->LastRebuild.wMinute = 59;
}

// Private is not compared, since two definitions with equal members still hold separate records.
// Schedules and times are compared as raw bytes, which covers all their fields.
void ExpectSameMembers(const CIDXDEF& a, const CIDXDEF& b) {
  EXPECT_EQ(Text(a.ShortIndexName), Text(b.ShortIndexName));
  EXPECT_EQ(Text(a.IndexDescription), Text(b.IndexDescription));
  EXPECT_EQ(Text(a.IndexLocation), Text(b.IndexLocation));
  EXPECT_EQ(Text(a.IndexDir), Text(b.IndexDir));
  EXPECT_EQ(Text(a.FileTypeSet), Text(b.FileTypeSet));
  EXPECT_EQ(Text(a.FileLocationSet), Text(b.FileLocationSet));
  EXPECT_EQ(Text(a.DataFileName), Text(b.DataFileName));
  EXPECT_EQ(a.Sensitivity, b.Sensitivity);
  EXPECT_EQ(a.ScanBinaryFiles, b.ScanBinaryFiles);
  EXPECT_EQ(std::memcmp(&a.ScheduledUpdate, &b.ScheduledUpdate, sizeof(IDXSCHEDULE)), 0);
  EXPECT_EQ(std::memcmp(&a.ScheduledRebuild, &b.ScheduledRebuild, sizeof(IDXSCHEDULE)), 0);
  EXPECT_EQ(std::memcmp(&a.LastUpdate, &b.LastUpdate, sizeof(SYSTEMTIME)), 0);
  EXPECT_EQ(std::memcmp(&a.LastRebuild, &b.LastRebuild, sizeof(SYSTEMTIME)), 0);
}

TEST(IndexDefinition, DefaultsAndOwnRecord) {
  CIDXDEF d;
  ASSERT_EQ(d.IsValid(), 1);
  EXPECT_EQ(d.Private->Instance, idxlib_test::LibraryInstance());
  EXPECT_EQ(d.Private->Signature, idxlib::FourLetters('I', 'X', 'D', 'F'));
  for (const CSTRING* s : {&d.ShortIndexName, &d.IndexDescription, &d.IndexLocation, &d.IndexDir,
                           &d.FileTypeSet, &d.FileLocationSet, &d.DataFileName}) {
    EXPECT_EQ(s->GetStrLen(), 0u);
  }
  EXPECT_EQ(d.Sensitivity, 1);
  EXPECT_EQ(d.ScanBinaryFiles, 1);
  ExpectDefaultSchedule(d.ScheduledUpdate, 3);
  ExpectDefaultSchedule(d.ScheduledRebuild, 15);
  const SYSTEMTIME zero = {};
  EXPECT_EQ(std::memcmp(&d.LastUpdate, &zero, sizeof(zero)), 0);
  EXPECT_EQ(std::memcmp(&d.LastRebuild, &zero, sizeof(zero)), 0);
}

TEST(IndexDefinition, CopyOwnsItsRecordAndOutlivesTheSource) {
  CIDXDEF* source = new CIDXDEF;
  Fill(source);
  CIDXDEF copy(*source);
  ASSERT_EQ(copy.IsValid(), 1);
  // Each destructor deletes the record of its own definition, so a shared one would be freed
  // twice.
  EXPECT_NE(copy.Private, source->Private);
  ExpectSameMembers(copy, *source);
  // With the source gone, a text or record that the copy had merely borrowed would no longer hold.
  delete source;
  EXPECT_EQ(copy.IsValid(), 1);
  EXPECT_EQ(Text(copy.DataFileName), "/loc/N1/def.ini");
}

// Damage that makes a definition invalid, applied and undone by a test.
struct Damage {
  const char* name;
  void (*apply)(CIDXDEF*, IDXPRIVATE** saved);
  // Must run before the definition is destroyed: the destructor frees the record of a valid
  // definition only, so one still damaged would leak it.
  void (*undo)(CIDXDEF*, IDXPRIVATE* saved);
};

// The signature entries flip the lowest bit, and flipping it again restores the word, so only the
// null record entry has a pointer to save.
const Damage kDamages[] = {
    {"null private record",
     [](CIDXDEF* d, IDXPRIVATE** saved) {
       *saved = d->Private;
       d->Private = nullptr;
     },
     [](CIDXDEF* d, IDXPRIVATE* saved) { d->Private = saved; }},
    {"damaged record signature", [](CIDXDEF* d, IDXPRIVATE**) { d->Private->Signature ^= 1; },
     [](CIDXDEF* d, IDXPRIVATE*) { d->Private->Signature ^= 1; }},
    {"damaged base signature", [](CIDXDEF* d, IDXPRIVATE**) { d->signature ^= 1; },
     [](CIDXDEF* d, IDXPRIVATE*) { d->signature ^= 1; }},
};

TEST(IndexDefinition, CopyOfAnInvalidDefinitionIsInvalid) {
  for (const Damage& damage : kDamages) {
    SCOPED_TRACE(damage.name);
    CIDXDEF source;
    IDXPRIVATE* saved = nullptr;
    damage.apply(&source, &saved);
    CIDXDEF copy(source);
    EXPECT_EQ(copy.IsValid(), 0);
    // The copy constructor returns before it allocates a record when the source is not live, so
    // the copy has nothing to free.
    EXPECT_EQ(copy.Private, nullptr);
    damage.undo(&source, saved);
  }
}

TEST(IndexDefinition, AssignmentNeedsTwoValidDefinitions) {
  CIDXDEF filled;
  Fill(&filled);
  CIDXDEF self;
  Fill(&self);
  // Goes through CopyOwnDefinition with one object on both sides, so each member is assigned to
  // itself; `filled` holds the values that must survive.
  self = self;
  ExpectSameMembers(self, filled);

  for (const Damage& damage : kDamages) {
    SCOPED_TRACE(damage.name);
    CIDXDEF target;
    CIDXDEF invalid;
    Fill(&invalid);
    IDXPRIVATE* saved = nullptr;
    damage.apply(&invalid, &saved);
    target = invalid;  // an invalid source changes nothing
    // The target still has its defaults, an empty name and 1, not the N1 and 3 that Fill gave the
    // source.
    EXPECT_EQ(target.ShortIndexName.GetStrLen(), 0u);
    EXPECT_EQ(target.Sensitivity, 1);
    // `fresh` is valid, so only the state of the target can stop this assignment.
    CIDXDEF fresh;
    invalid = fresh;  // an invalid target takes nothing
    EXPECT_EQ(Text(invalid.ShortIndexName), "N1");
    damage.undo(&invalid, saved);
  }
}

TEST(IndexDefinition, ListKeepsDefinitionsByValueThroughTheSlots) {
  CIDXDEF prototype;
  Fill(&prototype);
  CLIST list(&prototype, 2, CLISTTYPE_DEFAULT);
  ASSERT_EQ(list.IsValid(), 1);
  // vCallConstructor builds a default definition, not a copy of the
  // prototype.
  auto* first = static_cast<CIDXDEF*>(list.New());
  ASSERT_NE(first, nullptr);
  ASSERT_NE(list.New(), nullptr);
  ASSERT_EQ(first->IsValid(), 1);
  EXPECT_EQ(first->ShortIndexName.GetStrLen(), 0u);
  EXPECT_EQ(first->vGetSize(), sizeof(CIDXDEF));
  first->vCopy(prototype);
  ExpectSameMembers(*first, prototype);
  CLIST copy(list);
  ASSERT_EQ(copy.GetCount(), 2u);
  // Only the first item was filled, so a list copy that built default items without copying into
  // them would fail here.
  ExpectSameMembers(*static_cast<CIDXDEF*>(copy.GetItem(0)), prototype);
}

TEST(IndexDefinitionFlat, NewDescriptionDelete) {
  CIDXDEF* d = INDEXDEF_New();
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(d->IsValid(), 1);
  d->IndexDescription = "Letters 2026";
  char* text = INDEXDEF_GetIndexDescription(d);
  EXPECT_STREQ(text, "Letters 2026");
  EXPECT_EQ(text, static_cast<const char*>(d->IndexDescription));  // points into the definition
  // Ends the life of `text` too, so the checks on it come first.
  INDEXDEF_Delete(d);
  INDEXDEF_Delete(nullptr);
}

TEST(IndexDefinitionFlat, NullAndInvalidHandlesGetTheFailureAnswer) {
  EXPECT_STREQ(INDEXDEF_GetIndexDescription(nullptr), "");
  EXPECT_EQ(INDEXDEF_Reg_ReadDefinition(nullptr, "N1"), 0);
  for (const Damage& damage : kDamages) {
    SCOPED_TRACE(damage.name);
    CIDXDEF d;
    // A text unlike the failure answer, so that reading through the damaged handle would show.
    d.IndexDescription = "hidden";
    IDXPRIVATE* saved = nullptr;
    damage.apply(&d, &saved);
    EXPECT_STREQ(INDEXDEF_GetIndexDescription(&d), "");
    EXPECT_EQ(INDEXDEF_Reg_ReadDefinition(&d, "N1"), 0);
    damage.undo(&d, saved);
  }
}

}  // namespace
