// CIDXDEF's definition file: one INI section "General" with ten keys, eleven
// lines ended by CR LF. Written byte for byte with the file functions into a
// scratch file that is then renamed over the definition file, so that other
// processes read the old file or the new one, never a part; read with the
// private-profile reader, so a file written by one build reads in any other.
#include <cstring>

#include "baseutil/cdatastr.h"
#include "baseutil/cfilestr.h"
#include "core/resource_text.h"
#include "definitions/definition_scratch.h"
#include "definitions/own_objects.h"
#include "definitions/private_record.h"
#include "definitions/short_name_check.h"
#include "idxlib/cidxdef.h"
#include "resources/string_ids.h"
#include "win32/win32.h"

namespace {

using idxlib::LoadResourceText;

constexpr char kScheduleFormat[] = "%d, %d, %d, %d, %d, %d, %d, %d, %d, %d";
constexpr char kTimeFormat[] = "%d, %d, %d, %d, %d, %d, %d, %d";

// Writes pieces with one write call each and remembers whether every one
// succeeded; after a failure the later pieces are still written.
class PieceWriter {
 public:
  explicit PieceWriter(HANDLE file) : file_(file) {}

  void Write(const char* piece, DWORD size) {
    DWORD written = 0;
    if (!WriteFile(file_, piece, size, &written, nullptr) || written != size) ok_ = false;
  }
  void Write(const CSTRING& piece) { Write(piece, piece.GetByteCount()); }

  void Line(const CSTRING& key, const CSTRING& value) {
    Write(key);
    Write("=", 1);
    Write(value);
    Write("\r\n", 2);
  }

  bool ok() const { return ok_; }

 private:
  HANDLE file_;
  bool ok_ = true;
};

// A value holds no line break: each CR or LF becomes one blank, so that a
// value can neither split its line nor add keys to the file.
CSTRING OneLine(const CSTRING& text) {
  CSTRING line(text);
  line.Replace('\r', ' ', 1);
  line.Replace('\n', ' ', 1);
  return line;
}

bool HasLineBreak(const CSTRING& text) {
  return text.Find('\r') != kNotFound || text.Find('\n') != kNotFound;
}

// The private-profile reader trims blanks around a value and removes one
// pair of enclosing quotes. A description or folder that either would
// change is written inside one more pair of quotes, which the reader alone
// removes, so that it reads back as it was.
CSTRING WholeValue(const CSTRING& text) {
  CSTRING value = OneLine(text);
  const unsigned int length = value.GetStrLen();
  if (length == 0) return value;
  const char* t = value;
  const char first = t[0];
  const char last = t[length - 1];
  const bool is_blank = first == ' ' || first == '\t' || last == ' ' || last == '\t';
  const bool is_quoted = length >= 2 && (first == '"' || first == '\'') && last == first;
  if (!is_blank && !is_quoted) return value;
  CSTRING quoted("\"");
  if (!quoted.Append(value) || !quoted.Append("\"")) return value;
  return quoted;
}

// Cleaning parts specs at line breaks too; the blanks after it only matter
// when cleaning failed and left the text as it was.
CSTRING CleanedSet(const CSTRING& set) {
  CFILESTR cleaned(set);
  cleaned.CleanFileSpecs(0);
  return OneLine(cleaned);
}

CSTRING ScheduleText(const IDXSCHEDULE& schedule) {
  const SYSTEMTIME& t = schedule.Time;
  CSTRING text;
  // Seconds and milliseconds are not kept: a schedule is kept to the minute.
  text.wsprintfA(kScheduleFormat, schedule.Mode, schedule.Interval, t.wYear, t.wMonth,
                 t.wDayOfWeek, t.wDay, t.wHour, t.wMinute, 0, 0);
  return text;
}

CSTRING TimeText(const SYSTEMTIME& t) {
  CSTRING text;
  text.wsprintfA(kTimeFormat, t.wYear, t.wMonth, t.wDayOfWeek, t.wDay, t.wHour, t.wMinute, 0, 0);
  return text;
}

// Reads a text value whole: the buffer grows until the value fits, so long
// location sets and descriptions arrive uncut. False when memory runs out or
// the file cannot be read (a missing key reads as ""); the last error then
// says why.
bool ReadProfileText(const char* section, const char* key, const char* file, CSTRING* value) {
  constexpr DWORD kFirstSize = 276;
  constexpr DWORD kLargestSize = 0x40000000;
  for (DWORD size = kFirstSize;; size *= 2) {
    if (value->GetBufLen(size - 1) == 0) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return false;
    }
    char* buffer = *value;
    // The reader sets the last error only when the file cannot be read.
    SetLastError(ERROR_SUCCESS);
    DWORD copied = GetPrivateProfileStringA(section, key, "", buffer, size, file);
    if (GetLastError() != ERROR_SUCCESS) {
      buffer[0] = '\0';
      return false;
    }
    // The reader cuts a value to size - 1 characters; fewer means whole.
    if (copied < size - 1) return true;
    if (size >= kLargestSize) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return false;
    }
  }
}

// Reads a number; false when the file cannot be read (a missing key reads
// as default_value), with the last error saying why.
bool ReadProfileNumber(const char* section, const char* key, int default_value, const char* file,
                       int32_t* value) {
  SetLastError(ERROR_SUCCESS);
  *value = static_cast<int32_t>(GetPrivateProfileIntA(section, key, default_value, file));
  return GetLastError() == ERROR_SUCCESS;
}

// Reads a list of comma-separated numbers into values[0..count). An item
// that is missing or holds no number leaves its value as it was.
bool ReadNumberList(const char* section, const char* key, const char* file, unsigned int* values,
                    int count) {
  CDATASTR list;
  if (!ReadProfileText(section, key, file, &list)) return false;
  unsigned int position = 0;
  for (int i = 0; i < count; ++i) list.EnumItems(&position, &values[i], ',');
  return true;
}

bool ReadSchedule(const char* section, const char* key, const char* file, IDXSCHEDULE* schedule) {
  SYSTEMTIME& t = schedule->Time;
  unsigned int values[10] = {
      static_cast<unsigned int>(schedule->Mode), static_cast<unsigned int>(schedule->Interval),
      t.wYear, t.wMonth, t.wDayOfWeek, t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds};
  if (!ReadNumberList(section, key, file, values, 10)) return false;
  schedule->Mode = static_cast<int32_t>(values[0]);
  schedule->Interval = static_cast<int32_t>(values[1]);
  WORD* words[8] = {&t.wYear, &t.wMonth, &t.wDayOfWeek, &t.wDay,
                    &t.wHour, &t.wMinute, &t.wSecond, &t.wMilliseconds};
  for (int i = 0; i < 8; ++i) *words[i] = static_cast<WORD>(values[i + 2]);
  return true;
}

bool ReadTime(const char* section, const char* key, const char* file, SYSTEMTIME* t) {
  unsigned int values[8] = {t->wYear, t->wMonth,  t->wDayOfWeek, t->wDay,
                            t->wHour, t->wMinute, t->wSecond,    t->wMilliseconds};
  if (!ReadNumberList(section, key, file, values, 8)) return false;
  WORD* words[8] = {&t->wYear, &t->wMonth,  &t->wDayOfWeek, &t->wDay,
                    &t->wHour, &t->wMinute, &t->wSecond,    &t->wMilliseconds};
  for (int i = 0; i < 8; ++i) *words[i] = static_cast<WORD>(values[i]);
  return true;
}

// Writes the eleven lines of `definition` to `file`, each piece with a
// write call of its own; true when every write succeeded.
bool WriteLines(const CIDXDEF& definition, HINSTANCE instance, HANDLE file) {
  CSTRING header("[");
  header.Append(LoadResourceText(instance, idxlib::kIdsIniSectionGeneral));
  header.Append("]");
  CSTRING sensitivity;
  sensitivity.wsprintfA("%d", definition.Sensitivity);
  CSTRING scan_binary;
  scan_binary.wsprintfA("%d", definition.ScanBinaryFiles);

  PieceWriter out(file);
  out.Write(header);
  out.Write("\r\n", 2);
  out.Line(LoadResourceText(instance, idxlib::kIdsIniIndexDescription),
           WholeValue(definition.IndexDescription));
  // The folder is a path, not a set of specs: it is written as it is.
  out.Line(LoadResourceText(instance, idxlib::kIdsIniIndexLocation),
           WholeValue(definition.IndexLocation));
  out.Line(LoadResourceText(instance, idxlib::kIdsIniFileTypeSet),
           CleanedSet(definition.FileTypeSet));
  out.Line(LoadResourceText(instance, idxlib::kIdsIniFileLocationSet),
           CleanedSet(definition.FileLocationSet));
  out.Line(LoadResourceText(instance, idxlib::kIdsIniSensitivity), sensitivity);
  out.Line(LoadResourceText(instance, idxlib::kIdsIniScanBinaryFiles), scan_binary);
  out.Line(LoadResourceText(instance, idxlib::kIdsIniScheduledUpdate),
           ScheduleText(definition.ScheduledUpdate));
  out.Line(LoadResourceText(instance, idxlib::kIdsIniScheduledRebuild),
           ScheduleText(definition.ScheduledRebuild));
  out.Line(LoadResourceText(instance, idxlib::kIdsIniLastUpdate), TimeText(definition.LastUpdate));
  out.Line(LoadResourceText(instance, idxlib::kIdsIniLastRebuild),
           TimeText(definition.LastRebuild));
  return out.ok();
}

// The ten keys of the section, in file order.
constexpr unsigned int kKeyIds[] = {
    idxlib::kIdsIniIndexDescription, idxlib::kIdsIniIndexLocation,
    idxlib::kIdsIniFileTypeSet,      idxlib::kIdsIniFileLocationSet,
    idxlib::kIdsIniSensitivity,      idxlib::kIdsIniScanBinaryFiles,
    idxlib::kIdsIniScheduledUpdate,  idxlib::kIdsIniScheduledRebuild,
    idxlib::kIdsIniLastUpdate,       idxlib::kIdsIniLastRebuild};

// True when the section of `file` holds each of the ten keys. A missing
// file or section, or one cut short, lacks some: reading it would give
// defaults that a later write would store as the definition. False with
// *failure set (a nonzero last error) when the key list cannot be read.
bool HasEveryKey(HINSTANCE instance, const char* section, const char* file, DWORD* failure) {
  CSTRING names;
  for (DWORD size = 1024;; size *= 2) {
    if (size > 0x40000000 || names.GetBufLen(size - 1) == 0) {
      *failure = ERROR_NOT_ENOUGH_MEMORY;
      return false;
    }
    char* buffer = names;
    SetLastError(ERROR_SUCCESS);
    // A list that does not fit comes back cut to size - 2 characters.
    const DWORD copied = GetPrivateProfileStringA(section, nullptr, "", buffer, size, file);
    if (GetLastError() != ERROR_SUCCESS) {
      *failure = GetLastError();
      return false;
    }
    if (copied < size - 2) break;
  }
  for (unsigned int id : kKeyIds) {
    const CSTRING key = LoadResourceText(instance, id);
    bool found = false;
    for (const char* name = names; *name != '\0' && !found; name += std::strlen(name) + 1) {
      found = key.CompareNoCase(name) == 0;
    }
    if (!found) return false;
  }
  return true;
}

}  // namespace

int CIDXDEF::Ini_WriteDefinition() {
  if (!IsValid() || DataFileName.GetStrLen() == 0) return 0;
  // A folder holding a line break cannot be kept in its line; written as
  // anything else, the index would be sought in another folder.
  if (HasLineBreak(IndexLocation)) return 0;
  const CSTRING scratch = idxlib::DefinitionScratchPath(DataFileName);
  if (scratch.GetStrLen() == 0) return 0;
  HANDLE file =
      CreateFileA(scratch, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  const bool written = WriteLines(*this, Private->Instance, file);
  CloseHandle(file);
  // The whole new file takes the place of the old one in one step; one that
  // failed half way never does, and the old file stays as it was.
  if (written && MoveFileExA(scratch, DataFileName, MOVEFILE_REPLACE_EXISTING)) return 1;
  DeleteFileA(scratch);
  return 0;
}

int CIDXDEF::Ini_ReadDefinition() {
  if (!IsValid()) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  return idxlib::ReadOwnDefinitionFile(this);
}

namespace {

// The reads of one definition file look at the file once: every key is
// read from the same state of it.
class ProfileReadBurst {
 public:
  explicit ProfileReadBurst(const char* file) : file_(file) { W32_BeginProfileReads(file_); }
  ~ProfileReadBurst() { W32_EndProfileReads(file_); }
  ProfileReadBurst(const ProfileReadBurst&) = delete;
  ProfileReadBurst& operator=(const ProfileReadBurst&) = delete;

 private:
  const char* file_;
};

}  // namespace

int idxlib::ReadOwnDefinitionFile(CIDXDEF* definition) {
  if (definition->Private == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  CIDXDEF& d = *definition;
  if (d.DataFileName.GetStrLen() == 0) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return 0;
  }
  HINSTANCE instance = d.Private->Instance;
  const CSTRING section = LoadResourceText(instance, idxlib::kIdsIniSectionGeneral);
  if (section.GetStrLen() == 0) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  const char* file = d.DataFileName;
  ProfileReadBurst reads(file);
  auto key = [instance](unsigned int id) { return LoadResourceText(instance, id); };

  // The first failed read says why the definition did not read.
  DWORD failure = ERROR_SUCCESS;
  auto note = [&failure](bool read) {
    if (!read && failure == ERROR_SUCCESS) failure = GetLastError();
  };
  note(ReadProfileText(section, key(idxlib::kIdsIniIndexDescription), file, &d.IndexDescription));
  note(ReadProfileText(section, key(idxlib::kIdsIniIndexLocation), file, &d.IndexLocation));
  note(ReadProfileText(section, key(idxlib::kIdsIniFileTypeSet), file, &d.FileTypeSet));
  note(ReadProfileText(section, key(idxlib::kIdsIniFileLocationSet), file, &d.FileLocationSet));
  note(ReadProfileNumber(section, key(idxlib::kIdsIniSensitivity), 1, file, &d.Sensitivity));
  note(ReadProfileNumber(section, key(idxlib::kIdsIniScanBinaryFiles), 1, file,
                         &d.ScanBinaryFiles));
  note(ReadSchedule(section, key(idxlib::kIdsIniScheduledUpdate), file, &d.ScheduledUpdate));
  note(ReadSchedule(section, key(idxlib::kIdsIniScheduledRebuild), file, &d.ScheduledRebuild));
  note(ReadTime(section, key(idxlib::kIdsIniLastUpdate), file, &d.LastUpdate));
  note(ReadTime(section, key(idxlib::kIdsIniLastRebuild), file, &d.LastRebuild));
  const bool complete = failure == ERROR_SUCCESS && HasEveryKey(instance, section, file, &failure);

  d.IndexDir = d.IndexLocation;
  d.IndexDir.AppendSubdir(d.ShortIndexName);
  if (complete && idxlib::IsUsableShortName(d.ShortIndexName)) return 1;
  // A file that is not there is a definition that is not there.
  const bool absent = failure == ERROR_SUCCESS || failure == ERROR_FILE_NOT_FOUND ||
                      failure == ERROR_PATH_NOT_FOUND;
  SetLastError(absent ? ERROR_FILE_NOT_FOUND : failure);
  return 0;
}

