/*
 * Rebuilds a context's list of index definitions from the registry by emptying it, copying each
 * definition it is handed into a new item, and sorting the result. The context overload drops the
 * remembered lookup before it refills the list. The virtual overrides let code that holds only a
 * CBASE build, destroy, copy and measure such a list.
 */
#include "core/definitions_list.h"

#include <new>

#include "core/engine_context.h"
#include "core/library_entry.h"
#include "definitions/definition_keys.h"
#include "definitions/own_objects.h"
#include "indexing/status_handler.h"

CIDXDEFLIST::CIDXDEFLIST() : CIDXDEFLIST(CIDXDEF()) {}

CIDXDEFLIST::CIDXDEFLIST(const CIDXDEF& prototype) : CLIST(&prototype, 0, CLISTTYPE_DEFAULT) {}

CIDXDEFLIST::~CIDXDEFLIST() = default;

// Builds the list in storage the caller supplies; vCallDestructor is its counterpart and ends the
// object without freeing that storage.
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
  ForEachReadableDefinition(ModuleInstance(), [list](const CIDXDEF& definition) {
    auto* item = static_cast<CIDXDEF*>(list->New());
    // A failed allocation ends the copying with false, and the items already added are still
    // sorted.
    if (item == nullptr) return false;
    CopyOwnDefinition(item, definition);
    return true;
  });
  list->Sort(CompareDefinitionItems);
}

void RefreshDefinitions(IDXENGINECONTEXT* context) {
  // The remembered definition points at an item of this list, so it must be forgotten before
  // DeleteAll removes that item.
  context->lookedUpValid = 0;
  context->lookedUpDefinition = nullptr;
  RefreshDefinitions(&context->definitions);
}

}  // namespace idxlib
