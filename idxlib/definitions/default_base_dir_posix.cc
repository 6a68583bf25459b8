// POSIX choice of the default index base directory. A library installed
// below /usr cannot keep its working folder beside its own file for a normal
// user, so the user's data folder takes over where the folder beside the
// library is unusable.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "baseutil/util.h"
#include "core/resource_text.h"
#include "definitions/default_base_dir.h"
#include "resources/string_ids.h"
#include "win32/files.h"

namespace idxlib {

namespace {

// The product's folder in the user's data folder, like the registry
// store's idxlib folder in the user's configuration folder.
constexpr char kUserDataFolderName[] = "idxlib";
constexpr mode_t kPrivateFolderMode = 0700;

bool IsUsableFolder(const char* path) {
  return UTIL_DirExists(path) && access(path, W_OK | X_OK) == 0;
}

// $XDG_DATA_HOME when set to an absolute path, else $HOME/.local/share.
// False when neither is known.
bool UserDataFolder(CSTRING* folder) {
  const char* data_home = std::getenv("XDG_DATA_HOME");
  if (data_home != nullptr && data_home[0] == '/') {
    *folder = data_home;
    return folder->GetStrLen() != 0;
  }
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] != '/') return false;
  *folder = home;
  return folder->AppendSubdir(".local") && folder->AppendSubdir("share");
}

// Makes every missing level of path, each private to the user.
void MakePrivateFolders(const CSTRING& path) {
  CSTRING prefix;
  const char* text = path;
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p == '/' && p != text) mkdir(prefix, kPrivateFolderMode);
    if (!prefix.Append(*p)) return;
  }
  mkdir(prefix, kPrivateFolderMode);
}

}  // namespace

int DefaultIndexBaseDir(HINSTANCE instance, const char* library_folder, CSTRING* dir) {
  if (library_folder == nullptr || dir == nullptr) return 0;
  const CSTRING name = LoadResourceText(instance, kIdsKeyIndexing);
  if (name.GetStrLen() == 0) return 0;
  CSTRING beside(library_folder);
  if (!beside.AppendSubdir(name)) return 0;
  if (!UTIL_DirExists(beside)) CreateDirectoryA(beside, nullptr);

  CSTRING fallback;
  if (IsUsableFolder(beside) || !UserDataFolder(&fallback)) {
    *dir = beside;
    return 1;
  }
  if (!fallback.AppendSubdir(kUserDataFolderName) || !fallback.AppendSubdir(name)) return 0;
  MakePrivateFolders(fallback);
  *dir = fallback;
  return 1;
}

}  // namespace idxlib
