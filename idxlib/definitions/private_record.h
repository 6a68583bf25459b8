// The private record that a CIDXDEF and a CIDXREG each own on the heap, and
// the signatures that mark it. Layout: Signature, then Instance. A record is
// used by its owner's thread only.
#ifndef IDXLIB_DEFINITIONS_PRIVATE_RECORD_H_
#define IDXLIB_DEFINITIONS_PRIVATE_RECORD_H_

#include <cstdint>

#include "win32/types.h"

struct IDXPRIVATE {
  // The record's four letters in memory order while Instance is set; 0
  // when the library had no instance handle, which leaves the owner
  // invalid.
  uint32_t Signature;
  // The library's module instance handle, under which the owner loads its
  // key names from the string table.
  HINSTANCE Instance;
};

namespace idxlib {

// Four letters as a word that holds them in memory order (little-endian).
constexpr uint32_t FourLetters(char a, char b, char c, char d) {
  return static_cast<uint32_t>(static_cast<unsigned char>(a)) |
         static_cast<uint32_t>(static_cast<unsigned char>(b)) << 8 |
         static_cast<uint32_t>(static_cast<unsigned char>(c)) << 16 |
         static_cast<uint32_t>(static_cast<unsigned char>(d)) << 24;
}

constexpr uint32_t kDefinitionSignature = FourLetters('I', 'X', 'D', 'F');
constexpr uint32_t kRegistrySignature = FourLetters('I', 'X', 'R', 'G');

// A record for the current module instance with `signature`, or null when
// memory runs out. Never throws.
IDXPRIVATE* NewPrivateRecord(uint32_t signature);

// True when `record` is writable memory of a record's size holding
// `signature`. Never faults.
bool IsValidPrivateRecord(const IDXPRIVATE* record, uint32_t signature);

}  // namespace idxlib

#endif  // IDXLIB_DEFINITIONS_PRIVATE_RECORD_H_
