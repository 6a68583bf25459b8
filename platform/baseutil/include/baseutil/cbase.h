// CBASE: the base of every value object of the base utility library and of
// idxlib. It carries a signature word and the four virtual operations through
// which a CLIST makes, destroys, copies and sizes items of any derived class.
// Not thread-safe; objects are used by one thread at a time.
#ifndef BASEUTIL_CBASE_H_
#define BASEUTIL_CBASE_H_

#include <cstdint>

#include "baseutil/export.h"

// The letters "BASE" in memory order.
constexpr uint32_t kBaseSignature = 0x45534142u;

class BASEUTIL_API CBASE {
 public:
  // Sets the signature.
  CBASE();
  // Copy and assignment take the source's signature word unchanged, so a
  // copy of a damaged object is damaged too.
  CBASE(const CBASE& source);
  CBASE& operator=(const CBASE& source);
  // Leaves the signature word alone.
  virtual ~CBASE();

  // 1 when this points to writable memory of a CBASE's size that carries
  // the signature "BASE", else 0. Never faults, also for a null this.
  int IsValidcBase() const;

  // Constructs a default object of this object's class in the storage at
  // `where`, which holds at least vGetSize() bytes; this object is untouched.
  virtual void vCallConstructor(CBASE* where) const = 0;
  // Runs this object's destructor without freeing its storage.
  virtual void vCallDestructor() = 0;
  // Assigns `source`, taken as an object of this object's class.
  virtual void vCopy(const CBASE& source) = 0;
  // Byte size of an object of this object's class.
  virtual unsigned int vGetSize() const = 0;

  uint32_t signature;
};

#endif  // BASEUTIL_CBASE_H_
