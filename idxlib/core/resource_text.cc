/*
 * Reports a failed load only through the returned text's content.
 */
#include "core/resource_text.h"

namespace idxlib {

CSTRING LoadResourceText(HINSTANCE instance, unsigned int id) {
  CSTRING text;
  text.LoadStringA(instance, id);
  return text;
}

}  // namespace idxlib
