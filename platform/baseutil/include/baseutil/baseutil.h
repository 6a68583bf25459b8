// The base utility library: string, list and file-spec classes and the
// registry and file helpers that idxlib imports. Each class header states
// its own ownership and thread-safety.
#ifndef BASEUTIL_BASEUTIL_H_
#define BASEUTIL_BASEUTIL_H_

#include "baseutil/cbase.h"
#include "baseutil/cdatastr.h"
#include "baseutil/cfilestr.h"
#include "baseutil/clist.h"
#include "baseutil/cstring.h"
#include "baseutil/util.h"

#endif  // BASEUTIL_BASEUTIL_H_
