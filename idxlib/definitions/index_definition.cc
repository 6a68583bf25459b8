// CIDXDEF: construction, copying, validity and the CBASE operations through
// which a CLIST keeps definitions by value.
#include <cstring>
#include <new>

#include "core/host_arguments.h"
#include "definitions/own_objects.h"
#include "definitions/private_record.h"
#include "idxlib/cidxdef.h"
#include "win32/probes.h"

namespace {

void SetDefaultSchedule(IDXSCHEDULE* schedule, int32_t interval) {
  std::memset(schedule, 0, sizeof(*schedule));
  schedule->Mode = 1;
  schedule->Time.wHour = 12;
  schedule->Time.wMinute = 30;
  schedule->Interval = interval;
}

void SetDefaults(CIDXDEF* definition) {
  definition->Sensitivity = 1;
  definition->ScanBinaryFiles = 1;
  SetDefaultSchedule(&definition->ScheduledUpdate, 3);
  SetDefaultSchedule(&definition->ScheduledRebuild, 15);
  std::memset(&definition->LastUpdate, 0, sizeof(definition->LastUpdate));
  std::memset(&definition->LastRebuild, 0, sizeof(definition->LastRebuild));
}

}  // namespace

CIDXDEF::CIDXDEF() : Private(idxlib::NewPrivateRecord(idxlib::kDefinitionSignature)) {
  SetDefaults(this);
}

// The CBASE part takes the source's signature word as it is, so a copy of
// a damaged definition is damaged too (and a source that cannot be read
// gives the word 0). The other members start with the defaults, which an
// invalid copy keeps.
CIDXDEF::CIDXDEF(const CIDXDEF& other) : CBASE(), Private(nullptr) {
  signature = idxlib::SignatureOf(&other);
  SetDefaults(this);
  if (!idxlib::IsLiveDefinition(&other)) return;
  Private = idxlib::NewPrivateRecord(idxlib::kDefinitionSignature);
  if (Private != nullptr) *this = other;
}

CIDXDEF::~CIDXDEF() {
  // A record that fails the check is not known to be ours; it is left
  // alone rather than freed.
  if (IsValid()) delete Private;
}

CIDXDEF& CIDXDEF::operator=(const CIDXDEF& other) {
  if (IsValid() && idxlib::IsLiveDefinition(&other)) idxlib::CopyOwnDefinition(this, other);
  return *this;
}

void idxlib::CopyOwnDefinition(CIDXDEF* target, const CIDXDEF& source) {
  if (target->Private == nullptr || source.Private == nullptr) return;
  target->Private->Instance = source.Private->Instance;
  target->ShortIndexName = source.ShortIndexName;
  target->IndexDescription = source.IndexDescription;
  target->IndexLocation = source.IndexLocation;
  target->IndexDir = source.IndexDir;
  target->FileTypeSet = source.FileTypeSet;
  target->FileLocationSet = source.FileLocationSet;
  target->DataFileName = source.DataFileName;
  target->Sensitivity = source.Sensitivity;
  target->ScanBinaryFiles = source.ScanBinaryFiles;
  target->ScheduledUpdate = source.ScheduledUpdate;
  target->ScheduledRebuild = source.ScheduledRebuild;
  target->LastUpdate = source.LastUpdate;
  target->LastRebuild = source.LastRebuild;
}

int CIDXDEF::IsValid() const {
  // The probe rejects a null object too, without a test of `this` that a
  // compiler could drop.
  return idxlib::IsLiveDefinition(this) ? 1 : 0;
}

void CIDXDEF::vCallConstructor(CBASE* place) const {
  if (IsBadWritePtr(place, sizeof(CIDXDEF))) return;
  new (place) CIDXDEF();
}

void CIDXDEF::vCallDestructor() { this->~CIDXDEF(); }

void CIDXDEF::vCopy(const CBASE& other) {
  // A list hands over items of its own class only; anything else is left
  // alone rather than read as a definition. The source is checked before
  // its type is asked, since asking reads through its table.
  if (!idxlib::IsLiveObject(&other)) return;
  const CIDXDEF* source = dynamic_cast<const CIDXDEF*>(&other);
  if (source != nullptr) *this = *source;
}

unsigned int CIDXDEF::vGetSize() const { return sizeof(CIDXDEF); }
