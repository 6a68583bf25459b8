#include "core/definitions_list.h"

#include <new>

#include "core/engine_context.h"
#include "indexing/status_handler.h"

CIDXDEFLIST::CIDXDEFLIST() : CIDXDEFLIST(CIDXDEF()) {}

CIDXDEFLIST::CIDXDEFLIST(const CIDXDEF& prototype) : CLIST(&prototype, 0, CLISTTYPE_DEFAULT) {}

CIDXDEFLIST::~CIDXDEFLIST() = default;

void CIDXDEFLIST::vCallConstructor(CBASE* where) const { new (where) CIDXDEFLIST(); }

void CIDXDEFLIST::vCallDestructor() { this->~CIDXDEFLIST(); }

void CIDXDEFLIST::vCopy(const CBASE& source) {
  CLIST::operator=(static_cast<const CLIST&>(source));
}

unsigned int CIDXDEFLIST::vGetSize() const { return sizeof(CIDXDEFLIST); }

namespace idxlib {

void RefreshDefinitions(CIDXDEFLIST* list) {
  if (list == nullptr || !list->IsValid()) return;
  list->DeleteAll();
  for (unsigned int number = 0;; ++number) {
    // A fresh scratch each time: a read leaves members it lacks unchanged.
    CIDXDEF scratch;
    if (scratch.Reg_ReadDefinition(number) == 0) break;
    auto* item = static_cast<CIDXDEF*>(list->New());
    if (item == nullptr) break;
    *item = scratch;
  }
  list->Sort(CompareDefinitionItems);
}

void RefreshDefinitions(IDXENGINECONTEXT* context) {
  context->lookedUpValid = 0;
  context->lookedUpDefinition = nullptr;
  RefreshDefinitions(&context->definitions);
}

}  // namespace idxlib
