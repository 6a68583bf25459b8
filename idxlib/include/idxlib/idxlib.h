// The indexing library for C++ hosts: the exported classes, the result type
// and the plain functions, with the base utility classes they use. Hosts own
// the objects they make; each object is used on one thread at a time.
#ifndef IDXLIB_IDXLIB_H_
#define IDXLIB_IDXLIB_H_

#include "baseutil/baseutil.h"
#include "idxlib/cidxdef.h"
#include "idxlib/cidxreg.h"
#include "idxlib/cindex.h"
#include "idxlib/cindexerr.h"
#include "idxlib/export.h"
#include "idxlib/idxlib_c.h"
#include "win32/types.h"

#endif  // IDXLIB_IDXLIB_H_
