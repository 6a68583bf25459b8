// A small host that runs one index operation and kills itself with SIGKILL
// at a point chosen by its caller, so that where the operation stops does
// not depend on timing.
//
//   kill_host create DESCRIPTION FOLDER KILL_AT
//   kill_host update|rebuild|delete NAME KILL_AT
//
// The points are counted in one sequence: every status callback of the job
// and every call of the platform layer that changes a file, a folder or the
// registry (taken over here: a program's own definitions come first for the
// dynamic linker, and each passes the call on). At point KILL_AT (1 for the
// first) the process kills itself before that call is made; 0 never kills.
// Without a kill it prints "result R points P" and exits 0. The registry
// store and the base directory come from the environment, as for idx.
#include <dlfcn.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "idxlib/cidxdef.h"
#include "idxlib/cidxreg.h"
#include "idxlib/cindex.h"
#include "win32/files.h"
#include "win32/registry.h"

namespace {

long kill_at = 0;
long points = 0;

void Point() {
  if (++points == kill_at) kill(getpid(), SIGKILL);
}

template <typename Function>
Function Next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

int Progress(_CINDEX_IPROGRESS_CBDATA*, void*) {
  Point();
  return 1;
}

}  // namespace

extern "C" {

HANDLE WINAPI CreateFileA(LPCSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                          DWORD disposition, DWORD flags, HANDLE template_file) {
  static auto next = Next<decltype(&CreateFileA)>("CreateFileA");
  if ((access & GENERIC_WRITE) != 0) Point();
  return next(path, access, share, security, disposition, flags, template_file);
}

BOOL WINAPI WriteFile(HANDLE file, LPCVOID buffer, DWORD size, LPDWORD written,
                      LPOVERLAPPED overlapped) {
  static auto next = Next<decltype(&WriteFile)>("WriteFile");
  Point();
  return next(file, buffer, size, written, overlapped);
}

BOOL WINAPI DeleteFileA(LPCSTR path) {
  static auto next = Next<decltype(&DeleteFileA)>("DeleteFileA");
  Point();
  return next(path);
}

BOOL WINAPI CreateDirectoryA(LPCSTR path, LPSECURITY_ATTRIBUTES security) {
  static auto next = Next<decltype(&CreateDirectoryA)>("CreateDirectoryA");
  Point();
  return next(path, security);
}

BOOL WINAPI RemoveDirectoryA(LPCSTR path) {
  static auto next = Next<decltype(&RemoveDirectoryA)>("RemoveDirectoryA");
  Point();
  return next(path);
}

LSTATUS WINAPI RegSetValueExA(HKEY key, LPCSTR name, DWORD reserved, DWORD type, const BYTE* data,
                              DWORD data_size) {
  static auto next = Next<decltype(&RegSetValueExA)>("RegSetValueExA");
  Point();
  return next(key, name, reserved, type, data, data_size);
}

LSTATUS WINAPI RegDeleteValueA(HKEY key, LPCSTR name) {
  static auto next = Next<decltype(&RegDeleteValueA)>("RegDeleteValueA");
  Point();
  return next(key, name);
}

LSTATUS WINAPI RegDeleteKeyA(HKEY key, LPCSTR sub_key) {
  static auto next = Next<decltype(&RegDeleteKeyA)>("RegDeleteKeyA");
  Point();
  return next(key, sub_key);
}

}  // extern "C"

// Renames are looked up at run time: a platform layer without them leaves
// the definition below unused.
extern "C" BOOL WINAPI MoveFileExA(LPCSTR from, LPCSTR to, DWORD flags) {
  using Move = BOOL(WINAPI*)(LPCSTR, LPCSTR, DWORD);
  static auto next = reinterpret_cast<Move>(dlsym(RTLD_NEXT, "MoveFileExA"));
  Point();
  return next != nullptr ? next(from, to, flags) : FALSE;
}

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: kill_host create DESCRIPTION FOLDER KILL_AT\n"
               "       kill_host update|rebuild|delete NAME KILL_AT\n");
  return 2;
}

// A definition as `idx create` makes it: every type, the folder with its
// subfolders, the index in the base directory.
bool NewDefinition(const char* description, const char* folder, CIDXDEF* definition) {
  definition->IndexDescription = description;
  CSTRING name = definition->GetShortIndexName(nullptr);
  if (name.GetStrLen() == 0) return false;
  CIDXREG registry;
  definition->IndexLocation = registry.GetIndexBaseDir();
  definition->IndexDir = definition->IndexLocation;
  definition->IndexDir.AppendSubdir(name);
  definition->DataFileName = definition->IndexDir;
  definition->DataFileName.AppendSubdir(std::string(static_cast<const char*>(name)).append(".ini").c_str());
  definition->FileTypeSet = "*.*";
  definition->FileLocationSet = (std::string(folder) + "|1").c_str();
  definition->Sensitivity = 0;
  definition->ScanBinaryFiles = 1;
  return true;
}

// Runs the operation of argv on a handle of its own, whose teardown is part
// of the operation's points. 3 when it cannot be started.
int RunOperation(char** argv, CINDEXERR* result) {
  std::string operation = argv[1];
  bool create = operation == "create";
  CINDEX index(1);
  if (!index.IsValid() || !index.IsEngineInitialized()) {
    std::fprintf(stderr, "kill_host: the engine did not start\n");
    return 3;
  }
  index.SetCallbacks(Progress, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  CIDXDEF definition;
  if (create) {
    if (!NewDefinition(argv[2], argv[3], &definition)) return 3;
    *result = index.CreateIndexFile(definition);
  } else if (operation == "delete") {
    *result = index.DeleteIndexFile(argv[2]);
  } else {
    if (!definition.Reg_ReadDefinition(argv[2])) {
      std::fprintf(stderr, "kill_host: no definition %s\n", argv[2]);
      return 3;
    }
    if (operation == "update") {
      *result = index.UpdateIndexFile(definition);
    } else if (operation == "rebuild") {
      *result = index.RebuildIndexFile(definition);
    } else {
      return Usage();
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return Usage();
  std::string operation = argv[1];
  if (argc != (operation == "create" ? 5 : 4)) return Usage();
  kill_at = std::atol(argv[argc - 1]);
  CINDEXERR result = CINDEXERR_FAILED;
  int status = RunOperation(argv, &result);
  if (status != 0) return status;
  std::printf("result %d points %ld\n", static_cast<int>(result), points);
  return 0;
}
