// Fuzzes the definition file reader: the input is a definition file. The
// definition read from it is written and read again twice; the second and
// third readings must agree in every member, so that what the library
// writes is what it reads.
#include <stdlib.h>

#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "idxlib/idxlib.h"

namespace {

bool SameTime(const SYSTEMTIME& a, const SYSTEMTIME& b) { return memcmp(&a, &b, sizeof a) == 0; }

bool SameSchedule(const IDXSCHEDULE& a, const IDXSCHEDULE& b) {
  return a.Mode == b.Mode && a.Interval == b.Interval && SameTime(a.Time, b.Time);
}

bool SameText(const CSTRING& a, const CSTRING& b) { return a.Compare(b) == 0; }

void CheckSame(const CIDXDEF& a, const CIDXDEF& b) {
  FUZZ_CHECK(SameText(a.IndexDescription, b.IndexDescription));
  FUZZ_CHECK(SameText(a.IndexLocation, b.IndexLocation));
  FUZZ_CHECK(SameText(a.IndexDir, b.IndexDir));
  FUZZ_CHECK(SameText(a.FileTypeSet, b.FileTypeSet));
  FUZZ_CHECK(SameText(a.FileLocationSet, b.FileLocationSet));
  FUZZ_CHECK(a.Sensitivity == b.Sensitivity);
  FUZZ_CHECK(a.ScanBinaryFiles == b.ScanBinaryFiles);
  FUZZ_CHECK(SameSchedule(a.ScheduledUpdate, b.ScheduledUpdate));
  FUZZ_CHECK(SameSchedule(a.ScheduledRebuild, b.ScheduledRebuild));
  FUZZ_CHECK(SameTime(a.LastUpdate, b.LastUpdate));
  FUZZ_CHECK(SameTime(a.LastRebuild, b.LastRebuild));
}

// Writes definition to path and reads it back into a fresh definition.
void WriteAndRead(CIDXDEF* definition, const std::string& path, CIDXDEF* read) {
  definition->DataFileName = path.c_str();
  FUZZ_CHECK(definition->Ini_WriteDefinition() != 0);
  read->DataFileName = path.c_str();
  read->ShortIndexName = definition->ShortIndexName;
  FUZZ_CHECK(read->Ini_ReadDefinition() != 0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The reader touches no registry, but a slip must not reach the user's.
  fuzz::SetEnvironment("IDXLIB_REGISTRY", fuzz::Scratch().Path("registry.db"));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string input_path = fuzz::Scratch().Path("input.ini");
  static const std::string second_path = fuzz::Scratch().Path("second.ini");
  static const std::string third_path = fuzz::Scratch().Path("third.ini");
  fuzz::WriteWholeFile(input_path, data, size);

  CIDXDEF first;
  first.DataFileName = input_path.c_str();
  first.ShortIndexName = "ABC1234";
  // A file that lacks a key is no definition; one that reads must come
  // back from every write as it went in.
  if (first.Ini_ReadDefinition() == 0) return 0;
  // A folder holding a line break (a lone CR stays in its value) is refused
  // by the writer.
  const CSTRING& location = first.IndexLocation;
  if (location.Find('\r') != kNotFound || location.Find('\n') != kNotFound) {
    first.DataFileName = second_path.c_str();
    FUZZ_CHECK(first.Ini_WriteDefinition() == 0);
    return 0;
  }

  CIDXDEF second;
  WriteAndRead(&first, second_path, &second);
  CIDXDEF third;
  WriteAndRead(&second, third_path, &third);
  CheckSame(second, third);
  return 0;
}
