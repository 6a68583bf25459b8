/* The one header through which idxlib and its platform layers reach the
 * operating system services they are written against. On Windows this is
 * <windows.h>; on POSIX these declarations, implemented by libidxwin32. */
#ifndef WIN32_WIN32_H_
#define WIN32_WIN32_H_

#include "win32/types.h"
#include "win32/errors.h"
#include "win32/registry.h"
#include "win32/profile.h"
#include "win32/files.h"
#include "win32/memory.h"
#include "win32/modules.h"
#include "win32/probes.h"
#include "win32/process.h"
#include "win32/time.h"
#include "win32/cursor.h"
#include "win32/resources.h"
#include "win32/window.h"

#endif /* WIN32_WIN32_H_ */
