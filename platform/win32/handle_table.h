// The process's table of live HANDLE values for kernel objects (files and
// folder searches). A handle is an opaque number, never a pointer, so a
// closed or made-up handle is recognised and refused instead of followed.
// Thread-safe: objects are shared, so a call that is using an object keeps
// it alive while another thread closes its handle.
#ifndef WIN32_HANDLE_TABLE_H_
#define WIN32_HANDLE_TABLE_H_

#include <memory>

#include "win32/types.h"

namespace win32 {

enum class HandleKind { kFile, kFind };

// An object that a handle names. Its destructor releases what it holds; it
// runs when the handle is closed and no call is still using the object.
class HandleObject {
 public:
  explicit HandleObject(HandleKind kind) : kind_(kind) {}
  virtual ~HandleObject() = default;
  HandleObject(const HandleObject&) = delete;
  HandleObject& operator=(const HandleObject&) = delete;

  HandleKind kind() const { return kind_; }

 private:
  const HandleKind kind_;
};

// Enters object into the table and returns its new handle, never NULL nor
// INVALID_HANDLE_VALUE; values are not reused within a process. Returns
// NULL (the object is released) when memory runs out.
HANDLE RegisterHandle(std::shared_ptr<HandleObject> object);

// The live object of `handle` when it is of `kind`; null otherwise.
std::shared_ptr<HandleObject> LookupHandle(HANDLE handle, HandleKind kind);

// Removes `handle` from the table and returns its object (null when the
// handle is not live), so that the caller decides when it goes.
std::shared_ptr<HandleObject> UnregisterHandle(HANDLE handle);

}  // namespace win32

#endif  // WIN32_HANDLE_TABLE_H_
