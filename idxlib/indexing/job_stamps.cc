#include "indexing/job_stamps.h"

#include "win32/time.h"

namespace idxlib {

bool RecordJobStamps(CIDXDEF* ran, JobStamps stamps) {
  GetLocalTime(&ran->LastUpdate);
  if (stamps == JobStamps::kUpdateAndRebuild) ran->LastRebuild = ran->LastUpdate;
  // Read anew under the lock: the host's copy may have been read before
  // the job began, and a schedule or description written since is not the
  // job's to undo.
  CIDXDEF stored;
  if (!stored.IsValid() || !stored.Reg_ReadDefinition(static_cast<const char*>(ran->ShortIndexName))) return false;
  stored.FileTypeSet = static_cast<const char*>(ran->FileTypeSet);
  stored.FileLocationSet = static_cast<const char*>(ran->FileLocationSet);
  stored.Sensitivity = ran->Sensitivity;
  stored.ScanBinaryFiles = ran->ScanBinaryFiles;
  stored.LastUpdate = ran->LastUpdate;
  if (stamps == JobStamps::kUpdateAndRebuild) stored.LastRebuild = ran->LastRebuild;
  return stored.Reg_WriteDefinition() != 0;
}

}  // namespace idxlib
