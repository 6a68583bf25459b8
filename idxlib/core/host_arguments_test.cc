// Hostile pointers at every entry point: each plain function and each
// public member that takes a pointer gets null, (void*)1, an unmapped page,
// a read-only page, memory that runs into a page without access, a zeroed
// buffer and a buffer carrying another object's signature. Each call runs
// in a child of its own, so that a fault is counted instead of ending the
// test. The answer must be the documented refusal; for memory that is fit
// for its use (a text that can be read, an output that can be written) the
// same answer as for a copy of it in ordinary memory; and for an output or
// result list that is not fit, the answer given when it is left out.
#include "core/host_arguments.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "baseutil/clist.h"
#include "baseutil/cstring.h"
#include "core/engine_context.h"
#include "core/test_engine_fixture.h"
#include "idxlib/cidxreg.h"
#include "idxlib/cindex.h"
#include "idxlib/idxlib_c.h"

namespace idxlib_test {
namespace {

// What a pointer argument is meant to point at.
enum class Use { kText, kOutput, kHandle, kDefinition, kRegistry, kList, kCode };

enum class Kind { kNull, kOne, kUnmapped, kReadOnly, kRunsIntoNoAccess, kZeroed, kForeign };

const Kind kKinds[] = {
    Kind::kNull,   Kind::kOne,    Kind::kUnmapped, Kind::kReadOnly, Kind::kRunsIntoNoAccess,
    Kind::kZeroed, Kind::kForeign};

const char* KindName(Kind kind) {
  switch (kind) {
    case Kind::kNull:
      return "null";
    case Kind::kOne:
      return "(void*)1";
    case Kind::kUnmapped:
      return "unmapped page";
    case Kind::kReadOnly:
      return "read-only page";
    case Kind::kRunsIntoNoAccess:
      return "runs into a page without access";
    case Kind::kZeroed:
      return "zeroed buffer";
    case Kind::kForeign:
      return "another object's signature";
  }
  return "?";
}

// Memory that is fit for its use: a text in readable memory, an output in
// writable memory. Everything else given to a use is refused, except that
// an output or result list not fit for it is taken as not given.
bool IsFit(Use use, Kind kind) {
  if (use == Use::kText)
    return kind == Kind::kReadOnly || kind == Kind::kZeroed || kind == Kind::kForeign;
  if (use == Use::kOutput) return kind == Kind::kZeroed || kind == Kind::kForeign;
  return false;
}

bool IsOutput(Use use) { return use == Use::kOutput || use == Use::kList; }

constexpr size_t kSlot = 1024;  // room for any of the objects copied below

// One row: an argument of an entry point. `call` makes the call with the
// other arguments sound and returns its answer (0 for functions without one).
struct Row {
  std::string name;
  Use use;
  int refused;        // the answer to a pointer that is not fit for its use
                      // (outputs: the answer without the output)
  bool null_allowed;  // null is an argument the caller may leave out
  std::function<int(void*)> call;
  // Taken by reference: a C++ host cannot hand over a null or misaligned
  // one, so those two kinds are not given.
  bool reference = false;
};

class HostilePointerTest : public StartedHandleTest {
 protected:
  void SetUp() override {
    StartedHandleTest::SetUp();
    if (HasFatalFailure()) return;
    Restore();
    page_ = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    ASSERT_GE(page_, 4 * kSlot);
    definition_.IndexDescription = "described";
    registry_object_ = new CIDXREG;
    ASSERT_TRUE(definition_.IsValid() && registry_object_->IsValid());

    // Copies of sound objects, which only the missing write access spoils.
    read_only_ = Map(8 * kSlot, PROT_READ | PROT_WRITE);
    std::strcpy(read_only_, "ALPHA");
    std::memcpy(read_only_ + kSlot, static_cast<void*>(index_), sizeof(CINDEX));
    std::memcpy(read_only_ + 2 * kSlot, static_cast<void*>(&definition_), sizeof(CIDXDEF));
    std::memcpy(read_only_ + 3 * kSlot, static_cast<void*>(registry_object_), sizeof(CIDXREG));
    std::memcpy(read_only_ + 4 * kSlot, static_cast<void*>(&list_), sizeof(CLIST));
    mprotect(read_only_, 8 * kSlot, PROT_READ);

    // The last bytes before a page without access: an unterminated text,
    // and too little room for any object (aligned as objects are).
    char* two = Map(2 * page_, PROT_READ | PROT_WRITE);
    std::memset(two, 'A', page_);
    mprotect(two + page_, page_, PROT_NONE);
    runs_into_no_access_ = two + page_;

    zeroed_ = Map(page_, PROT_READ | PROT_WRITE);

    // Buffers that carry the signature of another object: a handle shape
    // whose context is another handle's, a definition whose private record
    // is a CIDXREG's (and the reverse), a list marked "INDX", a text.
    foreign_ = Map(8 * kSlot, PROT_READ | PROT_WRITE);
    reinterpret_cast<IDXENGINECONTEXT**>(foreign_)[1] = index_->context;
    std::memcpy(foreign_ + kSlot, static_cast<void*>(&definition_), sizeof(CIDXDEF));
    reinterpret_cast<CIDXDEF*>(foreign_ + kSlot)->Private = registry_object_->Private;
    std::memcpy(foreign_ + 2 * kSlot, static_cast<void*>(registry_object_), sizeof(CIDXREG));
    reinterpret_cast<CIDXREG*>(foreign_ + 2 * kSlot)->Private = definition_.Private;
    const uint32_t context_signature = idxlib::kEngineContextSignature;
    std::memcpy(foreign_ + 3 * kSlot + SignatureOffset(), &context_signature, 4);
    std::strcpy(foreign_ + 4 * kSlot, "IXDF");

    // The hole is cut after everything else is mapped, so that nothing of
    // this test lands in it; it lies between two mapped pages.
    char* three = Map(3 * page_, PROT_READ | PROT_WRITE);
    munmap(three + page_, page_);
    unmapped_ = three + page_;
  }

  void TearDown() override {
    delete registry_object_;
    StartedHandleTest::TearDown();
  }

  // What every child may change, put back before the next one starts.
  void Restore() {
    Register("ALPHA");
    ASSERT_TRUE(CIDXREG().SetIndexBaseDir(base_.c_str()));
  }

  static size_t SignatureOffset() {
    CSTRING object;
    return static_cast<size_t>(reinterpret_cast<char*>(&object.signature) -
                               reinterpret_cast<char*>(static_cast<CBASE*>(&object)));
  }

  char* Map(size_t bytes, int protection) {
    void* memory = mmap(nullptr, bytes, protection, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    EXPECT_NE(memory, MAP_FAILED);
    return memory == MAP_FAILED ? nullptr : static_cast<char*>(memory);
  }

  // The slots of the read-only and the foreign buffers, by use in the
  // order of Use.
  void* Pointer(Use use, Kind kind) const {
    const size_t read_only_slot[] = {0, 5, 1, 2, 3, 4, 0};
    const size_t foreign_slot[] = {4, 5, 0, 1, 2, 3, 0};
    switch (kind) {
      case Kind::kNull:
        return nullptr;
      case Kind::kOne:
        return reinterpret_cast<void*>(uintptr_t{1});
      case Kind::kUnmapped:
        return unmapped_;
      case Kind::kReadOnly:
        return read_only_ + read_only_slot[static_cast<int>(use)] * kSlot;
      case Kind::kRunsIntoNoAccess:
        return runs_into_no_access_ - (use == Use::kText || use == Use::kOutput ? 4 : 8);
      case Kind::kZeroed:
        return zeroed_;
      case Kind::kForeign:
        return foreign_ + foreign_slot[static_cast<int>(use)] * kSlot;
    }
    return nullptr;
  }

  // The same memory as the host would hand it over when it is fit: a text
  // copied to the heap, or a fresh output buffer.
  static void* OrdinaryCopy(Use use, const void* pointer, std::string* keep) {
    if (use == Use::kText) {
      *keep = static_cast<const char*>(pointer);
    } else {
      keep->assign(kSlot, '\0');
    }
    return &(*keep)[0];
  }

  // The answer of `row` for `pointer` in a child, or a text that says the
  // child faulted.
  static bool AnswerInChild(const Row& row, void* pointer, int* answer) {
    int code = idxlib_testing::RunInChild([&] { return row.call(pointer) + kAnswerBias; });
    *answer = code - kAnswerBias;
    return code >= kAnswerBias - 16;
  }

  std::vector<Row> Rows();

  static constexpr int kAnswerBias = 64;

  size_t page_ = 0;
  CIDXDEF definition_;
  CIDXREG* registry_object_ = nullptr;
  CLIST list_{sizeof(int), 0, CLISTTYPE_DEFAULT};
  char* unmapped_ = nullptr;
  char* read_only_ = nullptr;
  char* runs_into_no_access_ = nullptr;
  char* zeroed_ = nullptr;
  char* foreign_ = nullptr;
};

int OnIndex(_CINDEX_IPROGRESS_CBDATA*, void*) { return 1; }
int OnSearch(_CINDEX_SPROGRESS_CBDATA*, void*) { return 1; }
int OnFile(_CINDEX_SFILEFOUND_CBDATA*, void*) { return 1; }
int OnIdle(void*) { return 1; }

template <typename Function>
Function As(void* pointer) {
  return reinterpret_cast<Function>(reinterpret_cast<uintptr_t>(pointer));
}

const char* Text(void* pointer) { return static_cast<const char*>(pointer); }

// Binds `pointer` to a reference unchecked, as a host's code would; the
// sanitizer would otherwise stop at the binding of a null or misaligned one
// before the library could answer.
template <typename T, typename Body>
__attribute__((no_sanitize("undefined"))) int ByReference(void* pointer, const Body& body) {
  return body(*static_cast<T*>(pointer));
}

std::vector<Row> HostilePointerTest::Rows() {
  CINDEX* h = index_;
  CIDXDEF* d = &definition_;
  CIDXREG* r = registry_object_;
  const std::string root = root_;
  const char* names = "ALPHA";
  const std::string folder_text = base_ + "/RAW";
  const std::string places_text = root + "|1";
  const char* types = "*.txt";
  auto h_of = [](void* p) { return static_cast<CINDEX*>(p); };
  auto d_of = [](void* p) { return static_cast<CIDXDEF*>(p); };
  const int kFailed = CINDEXERR_FAILED;
  return {
      {"INDEX_Delete", Use::kHandle, 0, true,
       [=](void* p) {
         INDEX_Delete(h_of(p));
         return 0;
       }},
      {"INDEX_IsValid", Use::kHandle, 0, false, [=](void* p) { return INDEX_IsValid(h_of(p)); }},
      {"INDEX_SetCallbacks handle", Use::kHandle, 0, false,
       [=](void* p) {
         return INDEX_SetCallbacks(h_of(p), OnIndex, nullptr, OnSearch, nullptr, OnFile, nullptr,
                                   OnIdle, nullptr);
       }},
      {"INDEX_SetCallbacks index progress", Use::kCode, 0, true,
       [=](void* p) {
         return INDEX_SetCallbacks(h, As<CINDEX_IPROGRESS_CALLBACK>(p), nullptr, OnSearch, nullptr,
                                   OnFile, nullptr, OnIdle, nullptr);
       }},
      {"INDEX_SetCallbacks search progress", Use::kCode, 0, true,
       [=](void* p) {
         return INDEX_SetCallbacks(h, OnIndex, nullptr, As<CINDEX_SPROGRESS_CALLBACK>(p), nullptr,
                                   OnFile, nullptr, OnIdle, nullptr);
       }},
      {"INDEX_SetCallbacks file found", Use::kCode, 0, true,
       [=](void* p) {
         return INDEX_SetCallbacks(h, OnIndex, nullptr, OnSearch, nullptr,
                                   As<CINDEX_SFILEFOUND_CALLBACK>(p), nullptr, OnIdle, nullptr);
       }},
      {"INDEX_SetCallbacks idle", Use::kCode, 0, true,
       [=](void* p) {
         return INDEX_SetCallbacks(h, OnIndex, nullptr, OnSearch, nullptr, OnFile, nullptr,
                                   As<CINDEX_IDLE_CALLBACK>(p), nullptr);
       }},
      {"INDEX_TextSearch handle", Use::kHandle, kFailed, false,
       [=](void* p) { return static_cast<int>(INDEX_TextSearch(h_of(p), "word", 0, names)); }},
      {"INDEX_TextSearch request", Use::kText, kFailed, false,
       [=](void* p) { return static_cast<int>(INDEX_TextSearch(h, Text(p), 0, names)); }},
      {"INDEX_TextSearch index names", Use::kText, kFailed, false,
       [=](void* p) { return static_cast<int>(INDEX_TextSearch(h, "word", 0, Text(p))); }},
      {"INDEX_FindIndexByFileInfo handle", Use::kHandle, kFailed, false,
       [=](void* p) {
         return static_cast<int>(
             INDEX_FindIndexByFileInfo(h_of(p), "a.txt", root.c_str(), nullptr, 0));
       }},
      {"INDEX_FindIndexByFileInfo file spec", Use::kText, kFailed, false,
       [=](void* p) {
         return static_cast<int>(INDEX_FindIndexByFileInfo(h, Text(p), root.c_str(), nullptr, 0));
       }},
      {"INDEX_FindIndexByFileInfo folder spec", Use::kText, kFailed, false,
       [=](void* p) {
         return static_cast<int>(INDEX_FindIndexByFileInfo(h, "a.txt", Text(p), nullptr, 0));
       }},
      {"INDEX_FindIndexByFileInfo answer", Use::kOutput, kFailed, true,
       [=](void* p) {
         return static_cast<int>(
             INDEX_FindIndexByFileInfo(h, "a.txt", root.c_str(), static_cast<char*>(p), 64));
       }},
      {"INDEXDEF_Delete", Use::kDefinition, 0, true,
       [=](void* p) {
         INDEXDEF_Delete(d_of(p));
         return 0;
       }},
      {"INDEXDEF_Reg_ReadDefinition handle", Use::kDefinition, 0, false,
       [=](void* p) { return INDEXDEF_Reg_ReadDefinition(d_of(p), names); }},
      {"INDEXDEF_Reg_ReadDefinition name", Use::kText, 0, false,
       [=](void* p) { return INDEXDEF_Reg_ReadDefinition(d, Text(p)); }},
      {"INDEXDEF_GetIndexDescription", Use::kDefinition, 1, false,
       [=](void* p) { return INDEXDEF_GetIndexDescription(d_of(p))[0] == '\0' ? 1 : 0; }},

      {"CINDEX::DeleteIndexFile", Use::kText, kFailed, false,
       [=](void* p) { return static_cast<int>(h->DeleteIndexFile(Text(p))); }},
      {"CINDEX::CreateIndex name", Use::kText, kFailed, false,
       [=](void* p) {
         return static_cast<int>(
             h->CreateIndex(Text(p), folder_text.c_str(), types, places_text.c_str(), 1, 0, 0));
       }},
      {"CINDEX::CreateIndex folder", Use::kText, kFailed, false,
       [=](void* p) {
         return static_cast<int>(
             h->CreateIndex("RAW", Text(p), types, places_text.c_str(), 1, 0, 0));
       }},
      {"CINDEX::CreateIndex types", Use::kText, kFailed, true,
       [=](void* p) {
         return static_cast<int>(
             h->CreateIndex("RAW", folder_text.c_str(), Text(p), places_text.c_str(), 1, 0, 0));
       }},
      {"CINDEX::CreateIndex locations", Use::kText, kFailed, true,
       [=](void* p) {
         return static_cast<int>(
             h->CreateIndex("RAW", folder_text.c_str(), types, Text(p), 1, 0, 0));
       }},
      {"CINDEX::AddFiles name", Use::kText, kFailed, false,
       [=](void* p) {
         return static_cast<int>(
             h->AddFiles(Text(p), folder_text.c_str(), types, places_text.c_str(), 1));
       }},
      {"CINDEX::AddFiles folder", Use::kText, kFailed, false,
       [=](void* p) {
         return static_cast<int>(h->AddFiles("RAW", Text(p), types, places_text.c_str(), 1));
       }},
      {"CINDEX::AddFiles types", Use::kText, kFailed, false,
       [=](void* p) {
         return static_cast<int>(
             h->AddFiles("RAW", folder_text.c_str(), Text(p), places_text.c_str(), 1));
       }},
      {"CINDEX::AddFiles locations", Use::kText, kFailed, false,
       [=](void* p) {
         return static_cast<int>(h->AddFiles("RAW", folder_text.c_str(), types, Text(p), 1));
       }},
      {"CINDEX::UpdateFiles name", Use::kText, kFailed, false,
       [=](void* p) {
         return static_cast<int>(
             h->UpdateFiles(Text(p), folder_text.c_str(), types, places_text.c_str(), 1));
       }},
      {"CINDEX::UpdateFiles locations", Use::kText, kFailed, false,
       [=](void* p) {
         return static_cast<int>(h->UpdateFiles("RAW", folder_text.c_str(), types, Text(p), 1));
       }},
      {"CINDEX::CreateIndexFile", Use::kDefinition, kFailed, false,
       [=](void* p) {
         return ByReference<CIDXDEF>(
             p, [=](CIDXDEF& o) { return static_cast<int>(h->CreateIndexFile(o)); });
       },
       true},
      {"CINDEX::UpdateIndexFile", Use::kDefinition, kFailed, false,
       [=](void* p) {
         return ByReference<CIDXDEF>(
             p, [=](CIDXDEF& o) { return static_cast<int>(h->UpdateIndexFile(o)); });
       },
       true},
      {"CINDEX::RebuildIndexFile", Use::kDefinition, kFailed, false,
       [=](void* p) {
         return ByReference<CIDXDEF>(
             p, [=](CIDXDEF& o) { return static_cast<int>(h->RebuildIndexFile(o)); });
       },
       true},
      {"CINDEX::TextSearch types", Use::kText, kFailed, true,
       [=](void* p) {
         return static_cast<int>(h->TextSearch("word", 0, names, Text(p), places_text.c_str(),
                                               nullptr, nullptr, nullptr));
       }},
      {"CINDEX::TextSearch locations", Use::kText, kFailed, true,
       [=](void* p) {
         return static_cast<int>(
             h->TextSearch("word", 0, names, types, Text(p), nullptr, nullptr, nullptr));
       }},
      {"CINDEX::TextSearch results", Use::kList, kFailed, true,
       [=](void* p) {
         return static_cast<int>(h->TextSearch("word", 0, names, nullptr, nullptr,
                                               static_cast<CLIST*>(p), nullptr, nullptr));
       }},
      {"CINDEX::TextSearch found count", Use::kOutput, kFailed, true,
       [=](void* p) {
         return static_cast<int>(h->TextSearch("word", 0, names, nullptr, nullptr, nullptr,
                                               static_cast<long*>(p), nullptr));
       }},
      {"CINDEX::TextSearch second count", Use::kOutput, kFailed, true,
       [=](void* p) {
         return static_cast<int>(h->TextSearch("word", 0, names, nullptr, nullptr, nullptr, nullptr,
                                               static_cast<long*>(p)));
       }},
      {"CINDEX::SetDefaultCallbackInfo", Use::kHandle, 0, true,
       [=](void* p) {
         h->SetDefaultCallbackInfo(static_cast<HWND>(p));
         return 0;
       }},

      {"CIDXDEF::GetShortIndexName", Use::kText, 0, true,
       [=](void* p) { return static_cast<int>(d->GetShortIndexName(Text(p)).GetStrLen()); }},
      {"CIDXDEF::Reg_GetDataFileName", Use::kText, 0, false,
       [=](void* p) { return d->Reg_GetDataFileName(Text(p)); }},
      {"CIDXDEF::Reg_ReadDefinition", Use::kText, 0, false,
       [=](void* p) { return d->Reg_ReadDefinition(Text(p)); }},
      {"CIDXDEF copy", Use::kDefinition, 0, false,
       [=](void* p) {
         return ByReference<const CIDXDEF>(p,
                                           [](const CIDXDEF& o) { return CIDXDEF(o).IsValid(); });
       },
       true},
      // Answers 1 when the target kept its members.
      {"CIDXDEF::operator=", Use::kDefinition, 1, false,
       [=](void* p) {
         ByReference<const CIDXDEF>(p, [=](const CIDXDEF& o) {
           *d = o;
           return 0;
         });
         return d->IsValid() && std::strcmp(d->IndexDescription, "described") == 0 ? 1 : 0;
       },
       true},
      {"CIDXDEF::vCopy", Use::kDefinition, 1, false,
       [=](void* p) {
         ByReference<const CBASE>(p, [=](const CBASE& o) {
           d->vCopy(o);
           return 0;
         });
         return d->IsValid() && std::strcmp(d->IndexDescription, "described") == 0 ? 1 : 0;
       },
       true},
      {"CIDXDEF::vCallConstructor", Use::kOutput, 0, false,
       [=](void* p) {
         d->vCallConstructor(static_cast<CBASE*>(p));
         return 0;
       }},
      {"CIDXREG::SetIndexBaseDir", Use::kText, 0, false,
       [=](void* p) { return r->SetIndexBaseDir(Text(p)); }},
      {"CIDXREG copy", Use::kRegistry, 0, false,
       [=](void* p) {
         return ByReference<const CIDXREG>(p,
                                           [](const CIDXREG& o) { return CIDXREG(o).IsValid(); });
       },
       true},
      {"CIDXREG::operator=", Use::kRegistry, 1, false,
       [=](void* p) {
         return ByReference<const CIDXREG>(p, [=](const CIDXREG& o) {
           *r = o;
           return r->IsValid();
         });
       },
       true},
      {"CIDXREG::vCopy", Use::kRegistry, 1, false,
       [=](void* p) {
         return ByReference<const CBASE>(p, [=](const CBASE& o) {
           r->vCopy(o);
           return r->IsValid();
         });
       },
       true},
      {"CIDXREG::vCallConstructor", Use::kOutput, 0, false,
       [=](void* p) {
         r->vCallConstructor(static_cast<CBASE*>(p));
         return 0;
       }},
  };
}

TEST_F(HostilePointerTest, EveryPointerArgumentIsCheckedBeforeUse) {
  int trials = 0;
  int faults = 0;
  std::string report;
  for (const Row& row : Rows()) {
    for (Kind kind : kKinds) {
      if (kind == Kind::kNull && row.null_allowed) continue;
      if (row.reference && (kind == Kind::kNull || kind == Kind::kOne)) continue;
      void* pointer = Pointer(row.use, kind);
      ++trials;
      int answer = 0;
      bool answered = AnswerInChild(row, pointer, &answer);
      Restore();
      std::string where = row.name + ", " + KindName(kind);
      if (!answered) {
        ++faults;
        report += where + ": faulted\n";
        continue;
      }
      int expected = row.refused;
      const bool fit = IsFit(row.use, kind);
      if (fit || IsOutput(row.use)) {
        std::string keep;
        void* reference = fit ? OrdinaryCopy(row.use, pointer, &keep) : nullptr;
        bool reference_answered = AnswerInChild(row, reference, &expected);
        Restore();
        if (!reference_answered) {
          report += where + ": the call with ordinary memory faulted\n";
          continue;
        }
      }
      if (answer != expected) {
        report += where + ": answered " + std::to_string(answer) + ", expected " +
                  std::to_string(expected) + "\n";
      }
    }
  }
  std::printf("%d trials, %d faults\n", trials, faults);
  EXPECT_EQ(report, "");
}

// The bound on a host's text: its last character counts, the one after it
// does not.
TEST(HostText, LongestTextIsTheBound) {
  std::string text(idxlib::kMaxHostTextLength, 'a');
  EXPECT_TRUE(idxlib::IsHostText(text.c_str()));
  text += 'a';
  EXPECT_FALSE(idxlib::IsHostText(text.c_str()));
  EXPECT_FALSE(idxlib::IsHostText(nullptr));
  EXPECT_TRUE(idxlib::IsHostTextOrNull(nullptr));
}

}  // namespace
}  // namespace idxlib_test
