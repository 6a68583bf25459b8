// CIDXDEF: one index definition (short name, description, folders, file
// sets, switches, schedules, time stamps) with its definition file and its
// registry entry. Hosts own the objects and fill the public members
// directly; each object owns its private record. Not thread-safe: use an
// object on one thread at a time.
#ifndef IDXLIB_CIDXDEF_H_
#define IDXLIB_CIDXDEF_H_

#include <cstdint>

#include "baseutil/cbase.h"
#include "baseutil/cstring.h"
#include "idxlib/export.h"
#include "win32/types.h"

// A schedule for updating or rebuilding an index. The library only gives
// the defaults, copies, stores and reads schedules; their meaning belongs to
// the scheduler that reads the definitions.
struct IDXSCHEDULE {
  int32_t Mode;
  SYSTEMTIME Time;
  int32_t Interval;
};

// Sensitivity is a bit set: 2 makes an index case-sensitive, 1
// accent-sensitive, and kSensitivityCodeWords makes '_' a letter of its
// words (O_NONBLOCK is one word). Each is fixed when the index is created.
constexpr int32_t kSensitivityCodeWords = 4;

// The private record of a CIDXDEF (and, with its own signature, of a
// CIDXREG). Its layout is internal to the library.
struct IDXPRIVATE;

class IDXLIB_API CIDXDEF : public CBASE {
 public:
  // The defaults: empty texts, Sensitivity 1, ScanBinaryFiles 1, both
  // schedules Mode 1 at 12:30 (Interval 3 for updates, 15 for rebuilds),
  // zero time stamps. Without memory for the private record the definition
  // is invalid.
  CIDXDEF();
  // A copy of a valid source is valid, with a private record of its own
  // and every member equal; a copy of an invalid source is invalid.
  CIDXDEF(const CIDXDEF& other);
  virtual ~CIDXDEF();
  // Copies every member when both objects are valid; otherwise changes
  // nothing.
  CIDXDEF& operator=(const CIDXDEF& other);

  // Non-zero when the object is writable memory of its size with the
  // signature "BASE" and owns a private record with the signature "IXDF".
  // Every member below fails (0, or an empty string) without effect on an
  // invalid definition.
  int IsValid() const;

  // The seven-character short name made from `text`, or from
  // IndexDescription when text is null (and then also stored in
  // ShortIndexName when not empty). Empty for an invalid definition or an
  // empty source.
  CSTRING GetShortIndexName(const char* text);

  // Reads the definition file at DataFileName into the members and rebuilds
  // IndexDir. Non-zero when the file was read, holds every key and
  // ShortIndexName is a usable short name; a schedule or time list that is
  // short leaves the members it lacks unchanged. After 0 the last error is
  // ERROR_FILE_NOT_FOUND when no definition is there (no file, a key
  // missing, an unusable name), another code when reading failed.
  int Ini_ReadDefinition();
  // Writes the definition file at DataFileName anew (its folder must
  // exist). Non-zero when the file was created and every write succeeded.
  int Ini_WriteDefinition();

  // The registry entries. A short name that is empty, "." or "..", or
  // holds '/', '\\' or a control character is refused by each of them.
  //
  // Reads the definition-file path of definition `name` into DataFileName
  // and, on success, sets ShortIndexName to name. Never creates a key. A
  // key without its path value leaves DataFileName empty. After 0 the last
  // error is ERROR_FILE_NOT_FOUND when no such entry is there (an unusable
  // name, no key, no path value), another code when the registry failed.
  int Reg_GetDataFileName(const char* name);
  // Writes this definition's key (file path and IndexDir), then creates the
  // folder IndexDir (its last level only) when missing. A failed folder
  // leaves both values written and gives 0.
  int Reg_SetDataFileName();
  // Reg_GetDataFileName(name), then Ini_ReadDefinition(); the last error
  // after 0 tells a definition that is not there from a failed read as
  // theirs do.
  int Reg_ReadDefinition(const char* name);
  // Reads the definition registered at position `index` of the registry's
  // enumeration order; 0 at or past the end.
  int Reg_ReadDefinition(unsigned int index);
  // Reg_SetDataFileName(), then Ini_WriteDefinition().
  int Reg_WriteDefinition();
  // Deletes this definition's key (not its file or folder). Non-zero also
  // when there is no definitions key at all; 0 for a name without a key.
  int Reg_DeleteDefinition();

  // Non-zero when the definition leaves `folder` out: every location of
  // FileLocationSet that would take the folder (the location itself, or a
  // folder below one taken with its subfolders) has, from the folder below
  // it down to `folder`, a folder whose name fits a folder name pattern of
  // FileTypeSet (an entry flagged kFileSpecFolderName). The location itself
  // is never left out. 0 when some location takes the folder, when none
  // does (the folder is then not covered at all), for a null folder and
  // for an invalid definition. Names are matched as the index lookup
  // matches them, folders compared by whole path components. Ask with the
  // folder of a file to learn whether the file is left out.
  int ExcludesFolder(const char* folder) const;

  void vCallConstructor(CBASE* place) const override;
  void vCallDestructor() override;
  void vCopy(const CBASE& other) override;
  unsigned int vGetSize() const override;

  CSTRING ShortIndexName;
  CSTRING IndexDescription;
  CSTRING IndexLocation;  // the folder that holds the index's own folder
  CSTRING IndexDir;       // IndexLocation plus ShortIndexName
  CSTRING FileTypeSet;    // CFILESTR text
  CSTRING FileLocationSet;  // CFILESTR text
  CSTRING DataFileName;   // full path of the definition file
  int32_t Sensitivity;
  int32_t ScanBinaryFiles;
  IDXSCHEDULE ScheduledUpdate;
  IDXSCHEDULE ScheduledRebuild;
  SYSTEMTIME LastUpdate;
  SYSTEMTIME LastRebuild;
  IDXPRIVATE* Private;
};

#endif  // IDXLIB_CIDXDEF_H_
