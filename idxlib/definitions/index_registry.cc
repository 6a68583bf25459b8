// CIDXREG: the index base directory in the registry value "Base Directory"
// of the Indexing key, with the default stored on first construction.
#include <cstring>
#include <new>

#include "baseutil/util.h"
#include "core/host_arguments.h"
#include "core/resource_text.h"
#include "definitions/default_base_dir.h"
#include "definitions/indexing_key.h"
#include "definitions/own_objects.h"
#include "definitions/private_record.h"
#include "idxlib/cidxreg.h"
#include "resources/string_ids.h"
#include "win32/registry_reads.h"
#include "win32/win32.h"

CIDXREG::CIDXREG() : Private(idxlib::NewPrivateRecord(idxlib::kRegistrySignature)) {
  if (!IsValid()) return;
  // A stored empty text counts as no value, so the default is written over it.
  if (idxlib::OwnIndexBaseDir(*this).GetStrLen() != 0) return;
  // The library's own path is read whole, however deep it lies.
  CSTRING module;
  // A step that fails from here on leaves a valid object with no directory stored, and the next
  // construction tries again.
  if (!module.GetModuleFileNameA(Private->Instance) || module.GetStrLen() == 0) return;
  CSTRING folder;
  folder.GetFilePath(module);
  CSTRING dir;
  if (!idxlib::DefaultIndexBaseDir(Private->Instance, folder, &dir)) return;
  SetIndexBaseDir(dir);
}

// The Private set here is a second one beside that of the CIDXDEF part, which CIDXDEF(other) deals
// with; the assignment below then has only Instance to bring over.
CIDXREG::CIDXREG(const CIDXREG& other) : CIDXDEF(other), Private(nullptr) {
  if (!idxlib::IsLiveIndexRegistry(&other)) return;
  Private = idxlib::NewPrivateRecord(idxlib::kRegistrySignature);
  if (Private != nullptr) *this = other;
}

CIDXREG::~CIDXREG() {
  // Frees the record of this class only; the CIDXDEF destructor runs next and sees to its own.
  if (IsValid()) delete Private;
}

// Leaves the CIDXDEF members of the target as they were.
CIDXREG& CIDXREG::operator=(const CIDXREG& other) {
  if (IsValid() && idxlib::IsLiveIndexRegistry(&other)) Private->Instance = other.Private->Instance;
  return *this;
}

int CIDXREG::IsValid() const { return idxlib::IsLiveIndexRegistry(this) ? 1 : 0; }

CSTRING CIDXREG::GetIndexBaseDir() const {
  return IsValid() ? idxlib::OwnIndexBaseDir(*this) : CSTRING();
}

// The caller checks the object; here only a null record is caught. An empty result can mean no
// key, no value or an empty value.
CSTRING idxlib::OwnIndexBaseDir(const CIDXREG& registry) {
  CSTRING dir;
  if (registry.Private == nullptr) return dir;
  // The key's open and the value's read see one state of the registry.
  win32::RegistryReadBurst reads;
  HINSTANCE instance = registry.Private->Instance;
  HKEY key = idxlib::Reg_OpenIndexingKey(instance, nullptr, nullptr, nullptr);
  if (key == nullptr) return dir;
  dir.RegQueryValueA(key, idxlib::LoadResourceText(instance, idxlib::kIdsValueBaseDirectory));
  idxlib::Reg_CloseIndexingKey(key);
  return dir;
}

int CIDXREG::SetIndexBaseDir(const char* dir) const {
  if (!IsValid() || !idxlib::IsHostText(dir)) return 0;
  HINSTANCE instance = Private->Instance;
  HKEY key = idxlib::Reg_OpenIndexingKey(instance, nullptr, nullptr, nullptr);
  if (key == nullptr) return 0;
  const CSTRING name = idxlib::LoadResourceText(instance, idxlib::kIdsValueBaseDirectory);
  const size_t length = std::strlen(dir);
  LSTATUS status = ERROR_INVALID_PARAMETER;
  // The size passed on counts the ending null and must fit a DWORD: 0xFFFFFFFE characters give
  // 0xFFFFFFFF, while one more would wrap to 0. A longer text keeps the failing status, and the
  // key is still closed.
  if (length < 0xFFFFFFFFu) {
    status = RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(dir),
                            static_cast<DWORD>(length + 1));
  }
  idxlib::Reg_CloseIndexingKey(key);
  return status == ERROR_SUCCESS ? 1 : 0;
}

void CIDXREG::vCallConstructor(CBASE* place) const {
  if (IsBadWritePtr(place, sizeof(CIDXREG))) return;
  // Runs the full constructor, so building an item in place can also store the default directory.
  new (place) CIDXREG();
}

void CIDXREG::vCallDestructor() { this->~CIDXREG(); }

void CIDXREG::vCopy(const CBASE& other) {
  // Checked before its type is asked, since asking reads through its table.
  if (!idxlib::IsLiveObject(&other)) return;
  // A plain CIDXDEF gives null here and changes nothing.
  const CIDXREG* source = dynamic_cast<const CIDXREG*>(&other);
  if (source != nullptr) *this = *source;
}

unsigned int CIDXREG::vGetSize() const { return sizeof(CIDXREG); }
