/* On Windows every service of this header is the system's own. */
#include "win32/win32.h"
