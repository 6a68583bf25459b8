// CIDXDEFLIST: a CLIST of CIDXDEF items, the engine context's sorted copy of
// every registered definition, by which status reports name their index.
// Owned by the engine context. Not thread-safe.
#ifndef IDXLIB_CORE_DEFINITIONS_LIST_H_
#define IDXLIB_CORE_DEFINITIONS_LIST_H_

#include "baseutil/clist.h"
#include "core/internal_api.h"
#include "idxlib/cidxdef.h"

struct IDXENGINECONTEXT;

class IDXLIB_INTERNAL_API CIDXDEFLIST : public CLIST {
 public:
  // An empty list with a default CIDXDEF as item prototype.
  CIDXDEFLIST();
  ~CIDXDEFLIST() override;

  void vCallConstructor(CBASE* where) const override;
  void vCallDestructor() override;
  void vCopy(const CBASE& source) override;
  unsigned int vGetSize() const override;

 private:
  explicit CIDXDEFLIST(const CIDXDEF& prototype);
};

namespace idxlib {

// Refills `list` from the registry: emptied, then every definition read by
// number 0, 1, 2, ... up to the first that cannot be read, then sorted by
// CompareDefinitionNames. Does nothing when the list is null or not valid.
IDXLIB_INTERNAL_API void RefreshDefinitions(CIDXDEFLIST* list);

// Refills the context's definitions list and forgets the index that
// progress reports last looked up in it. Every job and search refills
// through here.
IDXLIB_INTERNAL_API void RefreshDefinitions(IDXENGINECONTEXT* context);

}  // namespace idxlib

#endif  // IDXLIB_CORE_DEFINITIONS_LIST_H_
