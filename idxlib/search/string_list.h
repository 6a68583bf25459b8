// CSTRINGLIST: a CLIST of CSTRING items that obeys the CBASE protocol, so
// that such a list can itself be an item or be copied as one. Adds no data
// to CLIST. Not thread-safe.
#ifndef IDXLIB_SEARCH_STRING_LIST_H_
#define IDXLIB_SEARCH_STRING_LIST_H_

#include "baseutil/clist.h"
#include "baseutil/cstring.h"
#include "core/internal_api.h"

class IDXLIB_INTERNAL_API CSTRINGLIST : public CLIST {
 public:
  // An empty list with an empty CSTRING as item prototype.
  CSTRINGLIST();
  ~CSTRINGLIST() override;

  void vCallConstructor(CBASE* where) const override;
  void vCallDestructor() override;
  void vCopy(const CBASE& source) override;
  unsigned int vGetSize() const override;

 private:
  explicit CSTRINGLIST(const CSTRING& prototype);
};

#endif  // IDXLIB_SEARCH_STRING_LIST_H_
