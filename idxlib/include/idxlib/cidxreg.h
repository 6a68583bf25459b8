// CIDXREG: reads and writes the index base directory, the library's working
// folder for indexing, kept in the registry. Constructing one stores a
// default the first time. It owns its private record; the inherited
// definition members are constructed and never used. Not thread-safe.
#ifndef IDXLIB_CIDXREG_H_
#define IDXLIB_CIDXREG_H_

#include "baseutil/cstring.h"
#include "idxlib/cidxdef.h"
#include "idxlib/export.h"

class IDXLIB_API CIDXREG : public CIDXDEF {
 public:
  // When no base directory is stored, stores the default: the folder
  // "Indexing" beside the library's own file, created when missing. Where
  // that folder can be neither created nor written, the default is the
  // folder idxlib/Indexing in the user's data folder ($XDG_DATA_HOME, else
  // ~/.local/share) instead.
  CIDXREG();
  // Copies the instance of a valid source; never reads or writes the stored
  // base directory. A copy of an invalid source is invalid.
  CIDXREG(const CIDXREG& other);
  ~CIDXREG() override;
  // Copies only the source's instance, when both objects are valid; the
  // inherited definition members stay as they are.
  CIDXREG& operator=(const CIDXREG& other);

  // Non-zero when the object is writable memory of its size with the
  // signature "BASE" and owns a private record with the signature "IXRG".
  int IsValid() const;

  // The stored base directory, read afresh, exactly as it was set; empty
  // when none is stored or the object is invalid.
  CSTRING GetIndexBaseDir() const;
  // Stores `dir` unchanged (no check that the folder exists). Non-zero when
  // stored; 0 for a null dir or an invalid object.
  int SetIndexBaseDir(const char* dir) const;

  void vCallConstructor(CBASE* place) const override;
  void vCallDestructor() override;
  void vCopy(const CBASE& other) override;
  unsigned int vGetSize() const override;

  IDXPRIVATE* Private;  // this class's own record; the inherited one stays
};

#endif  // IDXLIB_CIDXREG_H_
