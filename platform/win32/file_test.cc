// Files and folders in one process: dispositions, reading and writing,
// handles that are not live, folders, attributes and short paths.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "test_support.h"
#include "win32/errors.h"
#include "win32/files.h"

namespace {

// Runs the Win32-style file calls on real files in a temporary folder, and checks both what each
// call returns and, where it matters, the code GetLastError gives. What ends up on disk is looked
// at from outside the handle layer, through stat, lstat and plain streams, so a call cannot vouch
// for itself. Path places a name inside the folder, and WriteText and ReadText set up and read
// back content without regard to share modes. The table-driven tests reuse the same names for
// their rows, so files left by one row must be cleared before the next.
class FileTest : public testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running, so no test builds names on an empty
  // folder path.
  void SetUp() override { ASSERT_FALSE(folder_.path().empty()); }

  std::string Path(const std::string& name) const { return folder_.Path(name); }

  // Creates the file or empties an existing one. The stream is a temporary that closes at the end
  // of the statement, so the text is written out before the caller opens the file by handle.
  void WriteText(const std::string& name, const std::string& text) {
    std::ofstream(Path(name), std::ios::binary) << text;
  }
  // Gives an empty string for a missing file as well as for an empty one. A test that has to tell
  // them apart must check with stat first.
  std::string ReadText(const std::string& name) {
    std::ifstream in(Path(name), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // GoogleTest makes a new fixture object for each test, so this is constructed anew each time.
  // Tests rely on starting with free names: two of them create x.dat with CREATE_NEW, which fails
  // if the name is taken.
  idxlib_testing::TempFolder folder_{"file_test"};
};

// One call of CreateFileA with the state before and after it. When exists is set, the file holds
// "old" beforehand.
struct DispositionCase {
  const char* what;
  bool exists;
  DWORD access;
  DWORD disposition;
  bool opens;
  // Compared on success too, because CREATE_ALWAYS and OPEN_ALWAYS open a file that was already
  // there and still report ERROR_ALREADY_EXISTS.
  DWORD last_error;   // after the call
  const char* after;  // content afterwards, null when there is no file
};

// An empty string in the last column means a file with no bytes, a null means no file.
// CREATE_ALWAYS empties an existing file even when only reading is asked for, while
// TRUNCATE_EXISTING without GENERIC_WRITE is refused and leaves "old" in place.
const DispositionCase kDispositionCases[] = {
    {"create new, absent", false, GENERIC_WRITE, CREATE_NEW, true, ERROR_SUCCESS, ""},
    {"create new, present", true, GENERIC_WRITE, CREATE_NEW, false, ERROR_FILE_EXISTS, "old"},
    {"create always, absent", false, GENERIC_WRITE, CREATE_ALWAYS, true, ERROR_SUCCESS, ""},
    {"create always, present", true, GENERIC_WRITE, CREATE_ALWAYS, true, ERROR_ALREADY_EXISTS, ""},
    {"create always for reading, present", true, GENERIC_READ, CREATE_ALWAYS, true,
     ERROR_ALREADY_EXISTS, ""},
    {"open existing, absent", false, GENERIC_READ, OPEN_EXISTING, false, ERROR_FILE_NOT_FOUND,
     nullptr},
    {"open existing, present", true, GENERIC_READ, OPEN_EXISTING, true, ERROR_SUCCESS, "old"},
    {"open always, absent", false, GENERIC_READ, OPEN_ALWAYS, true, ERROR_SUCCESS, ""},
    {"open always, present", true, GENERIC_WRITE, OPEN_ALWAYS, true, ERROR_ALREADY_EXISTS, "old"},
    {"truncate existing, absent", false, GENERIC_WRITE, TRUNCATE_EXISTING, false,
     ERROR_FILE_NOT_FOUND, nullptr},
    {"truncate existing, present", true, GENERIC_WRITE, TRUNCATE_EXISTING, true, ERROR_SUCCESS, ""},
    {"truncate without write access", true, GENERIC_READ, TRUNCATE_EXISTING, false,
     ERROR_ACCESS_DENIED, "old"},
};

TEST_F(FileTest, Dispositions) {
  for (const DispositionCase& c : kDispositionCases) {
    SCOPED_TRACE(c.what);
    std::string path = Path("file.dat");
    // The rows share one name, so leftovers must go first: "create new, present" leaves "old"
    // behind, and the next row needs the file to be absent. A failing unlink just means there was
    // nothing to remove.
    unlink(path.c_str());
    if (c.exists) WriteText("file.dat", "old");
    // No row expects this value, so a successful open has to set ERROR_SUCCESS itself; a last
    // error left alone would show up as 12345.
    SetLastError(12345);
    HANDLE h = CreateFileA(path.c_str(), c.access, 0, nullptr, c.disposition, 0, nullptr);
    EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.opens);
    EXPECT_EQ(GetLastError(), c.last_error);
    if (h != INVALID_HANDLE_VALUE) {
      EXPECT_TRUE(CloseHandle(h));
    }
    struct stat st;
    // Existence is checked apart from content, since ReadText alone would take a missing file for
    // an empty one.
    EXPECT_EQ(stat(path.c_str(), &st) == 0, c.after != nullptr);
    if (c.after != nullptr) {
      EXPECT_EQ(ReadText("file.dat"), c.after);
    }
  }
}

// The check is about the identity of the file, not about the name used to open it. The handle
// stays with its file through a rename, so the new name matches and the old one stops matching,
// even once another file has taken it.
TEST_F(FileTest, PathNamesOpenFileOnlyWhileTheSameFileIsThere) {
  const std::string path = Path("lock");
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                            0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(W32_PathNamesOpenFileA(file, path.c_str()));
  ASSERT_EQ(rename(path.c_str(), Path("aside").c_str()), 0);
  EXPECT_FALSE(W32_PathNamesOpenFileA(file, path.c_str()));  // gone from its path
  EXPECT_TRUE(W32_PathNamesOpenFileA(file, Path("aside").c_str()));
  WriteText("lock", "another");
  EXPECT_FALSE(W32_PathNamesOpenFileA(file, path.c_str()));  // another file in its place
  EXPECT_FALSE(W32_PathNamesOpenFileA(file, nullptr));
  EXPECT_FALSE(W32_PathNamesOpenFileA(INVALID_HANDLE_VALUE, path.c_str()));
  EXPECT_TRUE(CloseHandle(file));
}

TEST_F(FileTest, NewFilesTakeTheUmask) {
  // A new file ends up with 0666 less the mask: 027 takes write from the group and everything from
  // others, which leaves 0640.
  mode_t old_mask = umask(027);
  HANDLE h =
      CreateFileA(Path("new.dat").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  // The mask belongs to the whole process. It is put back before the assertion below, which would
  // leave the function on failure and pass the changed mask on to later tests.
  umask(old_mask);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
  struct stat st;
  ASSERT_EQ(stat(Path("new.dat").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(FileTest, OpenFailures) {
  ASSERT_EQ(mkdir(Path("folder").c_str(), 0777), 0);
  struct Case {
    const char* what;
    const char* path;  // null: a null path; relative names go into the test folder
    DWORD access;
    DWORD disposition;
    DWORD error;
  };
  // A missing parent folder gives ERROR_PATH_NOT_FOUND, unlike a missing file in a folder that
  // exists, which gives ERROR_FILE_NOT_FOUND in the dispositions table. A folder is refused for
  // reading and writing alike.
  const Case cases[] = {
      {"a folder", "folder", GENERIC_READ, OPEN_EXISTING, ERROR_ACCESS_DENIED},
      {"a folder for writing", "folder", GENERIC_WRITE, OPEN_ALWAYS, ERROR_ACCESS_DENIED},
      {"a missing parent folder", "missing/file.dat", GENERIC_WRITE, CREATE_ALWAYS,
       ERROR_PATH_NOT_FOUND},
      {"a null path", nullptr, GENERIC_READ, OPEN_EXISTING, ERROR_INVALID_PARAMETER},
      {"an unknown disposition", "file.dat", GENERIC_READ, 0, ERROR_INVALID_PARAMETER},
      {"an unknown access bit", "file.dat", 0x1, OPEN_ALWAYS, ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A std::string cannot be made from a null pointer, so the null row gets an empty stand-by
    // here and the call below passes the null itself.
    std::string path = c.path == nullptr ? "" : Path(c.path);
    HANDLE h = CreateFileA(c.path == nullptr ? nullptr : path.c_str(), c.access, 0, nullptr,
                           c.disposition, 0, nullptr);
    EXPECT_EQ(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), c.error);
  }
}

// CREATE_ALWAYS would empty the file, so the sharing check has to come before any truncation.
// Reading "content" back afterwards shows that the refused open changed nothing.
TEST_F(FileTest, SharingViolationLeavesTheFileAsItWas) {
  WriteText("kept.dat", "content");
  std::string path = Path("kept.dat");
  // The holder lets others read but not write. The second open shares everything the holder needs,
  // so it is its own GENERIC_WRITE that clashes.
  HANDLE holder =
      CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  // Two handles of one process are held to the same rules as two processes.
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         CREATE_ALWAYS, 0, nullptr);
  EXPECT_EQ(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  EXPECT_EQ(ReadText("kept.dat"), "content");
  CloseHandle(holder);
}

TEST_F(FileTest, DeleteOnCloseOfARelativePathAfterTheWorkingFolderChanged) {
  char old[4096];
  ASSERT_NE(getcwd(old, sizeof(old)), nullptr);
  ASSERT_EQ(chdir(folder_.path().c_str()), 0);
  HANDLE h = CreateFileA("temp.dat", GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                         FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  // The working folder is process-wide, so it is restored before the handle is checked; a failed
  // check would otherwise leave it changed for the tests that follow.
  ASSERT_EQ(chdir(old), 0);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  struct stat st;
  // The name stays visible while the handle is open and goes only with CloseHandle.
  EXPECT_EQ(stat(Path("temp.dat").c_str(), &st), 0);
  EXPECT_TRUE(CloseHandle(h));
  EXPECT_NE(stat(Path("temp.dat").c_str(), &st), 0);
}

TEST_F(FileTest, ReadAndWrite) {
  std::string path = Path("data.dat");
  // Both handles are open at once later on, so each must share what the other does: this one
  // shares reading, and the reader below shares writing.
  HANDLE w = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                         FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  ASSERT_NE(w, INVALID_HANDLE_VALUE);
  std::vector<char> data(100000);
  // The cast keeps the low eight bits, so index 37 gives 259 and is stored as 3. As 7 is odd, the
  // pattern repeats only every 256 bytes, and data shifted by less than that would not compare
  // equal.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7);
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(w, data.data(), static_cast<DWORD>(data.size()), &written, nullptr));
  EXPECT_EQ(written, data.size());

  // Starts at a value other than zero so that the refused read has to reset it.
  DWORD count = 99;
  char byte;
  EXPECT_FALSE(ReadFile(w, &byte, 1, &count, nullptr));  // opened for writing only
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(count, 0u);

  HANDLE r = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(r, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(WriteFile(r, data.data(), 1, &written, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  // Ten bytes more than the file holds: a read that meets the end succeeds and reports the 100000
  // bytes it got, not the 100010 asked for.
  std::vector<char> back(data.size() + 10);
  ASSERT_TRUE(ReadFile(r, back.data(), static_cast<DWORD>(back.size()), &count, nullptr));
  EXPECT_EQ(count, data.size());
  EXPECT_EQ(memcmp(back.data(), data.data(), data.size()), 0);
  // At the end a read succeeds with no bytes.
  count = 99;
  EXPECT_TRUE(ReadFile(r, back.data(), 10, &count, nullptr));
  EXPECT_EQ(count, 0u);
  EXPECT_TRUE(CloseHandle(r));
  EXPECT_TRUE(CloseHandle(w));
}

TEST_F(FileTest, HandlesThatAreNotLiveAreRefused) {
  HANDLE closed = CreateFileA(Path("x.dat").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                              CREATE_NEW, 0, nullptr);
  ASSERT_NE(closed, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(CloseHandle(closed));
  WIN32_FIND_DATAA found;
  // A search handle is live but is no file, so reading and writing through it must fail as for a
  // dead handle.
  HANDLE find = FindFirstFileA(Path("*").c_str(), &found);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);

  char buffer[4] = "abc";
  DWORD count;
  // Covers a handle once live, the two empty values, an arbitrary number, the address of readable
  // memory and a live handle of another kind. The address matters because code that took the
  // handle for a pointer could read there without crashing.
  const HANDLE bad[] = {closed,
                        nullptr,
                        INVALID_HANDLE_VALUE,
                        reinterpret_cast<HANDLE>(0x1234567),
                        reinterpret_cast<HANDLE>(&buffer),
                        find};
  for (HANDLE h : bad) {
    EXPECT_FALSE(ReadFile(h, buffer, sizeof(buffer), &count, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(WriteFile(h, buffer, sizeof(buffer), &count, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    // CloseHandle accepts a search handle, so closing it here would succeed and spoil the check
    // after the loop.
    if (h != find) {
      EXPECT_FALSE(CloseHandle(h));
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    }
  }
  EXPECT_TRUE(CloseHandle(find));  // a search closes either way
  // The handle was closed by the line before, so a second close fails whichever function is used.
  EXPECT_FALSE(FindClose(find));
}

TEST_F(FileTest, NullBuffersAreRefused) {
  // Opened for both directions, so the refusals below come from the null arguments and not from
  // missing access. The count pointer is required as well as the buffer, as no OVERLAPPED is
  // passed.
  HANDLE h = CreateFileA(Path("x.dat").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                         CREATE_NEW, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  char buffer[4] = {};
  DWORD count = 0;
  EXPECT_FALSE(ReadFile(h, nullptr, 4, &count, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(ReadFile(h, buffer, 4, nullptr, nullptr));
  EXPECT_FALSE(WriteFile(h, nullptr, 4, &count, nullptr));
  EXPECT_FALSE(WriteFile(h, buffer, 4, nullptr, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  CloseHandle(h);
}

TEST_F(FileTest, CloseWhileOtherThreadsUseTheHandle) {
  WriteText("busy.dat", std::string(4096, 'x'));
  // Each round lets the close fall at a different point of the readers' work, so repeating it
  // covers more interleavings.
  for (int round = 0; round < 20; ++round) {
    HANDLE h = CreateFileA(Path("busy.dat").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    std::atomic<bool> stop(false);
    std::vector<std::thread> readers;
    for (int i = 0; i < 3; ++i) {
      // The handle is copied but stop is captured by reference, so the threads must be joined
      // before the round ends. Reaching the end of the file does not stop a reader, since reads
      // there succeed with no bytes; it runs until a read fails after the close or until stop is
      // set.
      readers.emplace_back([h, &stop] {
        char buffer[16];
        DWORD count;
        while (!stop && ReadFile(h, buffer, sizeof(buffer), &count, nullptr)) {
        }
      });
    }
    EXPECT_TRUE(CloseHandle(h));
    // Set before joining, so that join returns even if reads were to go on succeeding after the
    // close.
    stop = true;
    for (std::thread& t : readers) t.join();
  }
}

TEST_F(FileTest, DeleteFile) {
  WriteText("gone.dat", "x");
  EXPECT_TRUE(DeleteFileA(Path("gone.dat").c_str()));
  EXPECT_FALSE(DeleteFileA(Path("gone.dat").c_str()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  ASSERT_EQ(mkdir(Path("folder").c_str(), 0777), 0);
  EXPECT_FALSE(DeleteFileA(Path("folder").c_str()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  // A link goes itself; what it leads to stays.
  WriteText("target.dat", "x");
  // The link's target is relative and is resolved from the folder the link is in, not from the
  // working folder.
  ASSERT_EQ(symlink("target.dat", Path("link.dat").c_str()), 0);
  EXPECT_TRUE(DeleteFileA(Path("link.dat").c_str()));
  EXPECT_EQ(ReadText("target.dat"), "x");
  EXPECT_FALSE(DeleteFileA(nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // Names that no handle can hold go as well: a pipe, and a socket, which
  // cannot even be opened.
  ASSERT_EQ(mkfifo(Path("pipe").c_str(), 0600), 0);
  // Opening a pipe can wait for someone at the other end, so a delete that went through an
  // ordinary open could hang here.
  EXPECT_TRUE(DeleteFileA(Path("pipe").c_str()));
  struct sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  const std::string socket_path = Path("socket");
  // sun_path is a short fixed array, and the copy below includes the terminating null. The length
  // must therefore be strictly less than the array size.
  ASSERT_LT(socket_path.size(), sizeof address.sun_path);
  std::memcpy(address.sun_path, socket_path.c_str(), socket_path.size() + 1);
  const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  // Binding is what creates the socket's name in the folder, and the name outlives the listener
  // unless it is deleted.
  ASSERT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  EXPECT_TRUE(DeleteFileA(socket_path.c_str()));
  struct stat st;
  EXPECT_NE(lstat(socket_path.c_str(), &st), 0);
  close(listener);
}

// What stands at the new name before the move.
enum class Target { kNone, kFile, kFolder };
// Which of the two files is kept open through a handle while the move runs.
enum class Holder { kNone, kSource, kTarget };

// One call of MoveFileExA. The source holds "new" and a target file holds "old", so the content at
// the new name tells whether the move took place.
struct MoveCase {
  const char* what;
  bool source_exists;
  Target target;
  Holder holder;
  // Has a meaning only when holder is not kNone.
  DWORD holder_share;
  DWORD flags;
  bool moves;
  DWORD last_error;        // after a refusal
  const char* new_target;  // content of the new name afterwards (file targets)
};

// The refusal depends on which side is held: without delete sharing a held target gives
// ERROR_ACCESS_DENIED, a held source ERROR_SHARING_VIOLATION. Sharing delete on the target is
// enough to let it be replaced.
const MoveCase kMoveCases[] = {
    {"replace a file", true, Target::kFile, Holder::kNone, 0, MOVEFILE_REPLACE_EXISTING, true,
     ERROR_SUCCESS, "new"},
    {"to a free name", true, Target::kNone, Holder::kNone, 0, 0, true, ERROR_SUCCESS, "new"},
    {"onto a file without replacing", true, Target::kFile, Holder::kNone, 0, 0, false,
     ERROR_ALREADY_EXISTS, "old"},
    {"onto a folder", true, Target::kFolder, Holder::kNone, 0, MOVEFILE_REPLACE_EXISTING, false,
     ERROR_ACCESS_DENIED, nullptr},
    {"missing source", false, Target::kFile, Holder::kNone, 0, MOVEFILE_REPLACE_EXISTING, false,
     ERROR_FILE_NOT_FOUND, "old"},
    {"unknown flag", true, Target::kFile, Holder::kNone, 0, 0x10, false,
     ERROR_INVALID_PARAMETER, "old"},
    {"target held without delete sharing", true, Target::kFile, Holder::kTarget,
     FILE_SHARE_READ | FILE_SHARE_WRITE, MOVEFILE_REPLACE_EXISTING, false, ERROR_ACCESS_DENIED,
     "old"},
    {"target held with delete sharing", true, Target::kFile, Holder::kTarget,
     FILE_SHARE_READ | FILE_SHARE_DELETE, MOVEFILE_REPLACE_EXISTING, true, ERROR_SUCCESS, "new"},
    {"source held without delete sharing", true, Target::kFile, Holder::kSource, FILE_SHARE_READ,
     MOVEFILE_REPLACE_EXISTING, false, ERROR_SHARING_VIOLATION, "old"},
};

TEST_F(FileTest, MoveFileReplacesInOneStep) {
  for (const MoveCase& c : kMoveCases) {
    SCOPED_TRACE(c.what);
    const std::string source = Path("source.dat");
    const std::string target = Path("target.dat");
    // Failures are ignored, as there is often nothing to remove. The folder row leaves a folder at
    // the target, which must be gone before the next row can write a file under that name.
    std::remove(source.c_str());
    std::remove(target.c_str());
    rmdir(target.c_str());
    if (c.source_exists) WriteText("source.dat", "new");
    if (c.target == Target::kFile) WriteText("target.dat", "old");
    if (c.target == Target::kFolder) {
      ASSERT_EQ(mkdir(target.c_str(), 0777), 0);
    }
    // Opened before the move and closed only after the checks, so the share mode is in force
    // during the whole call.
    HANDLE held = INVALID_HANDLE_VALUE;
    if (c.holder != Holder::kNone) {
      held = CreateFileA((c.holder == Holder::kSource ? source : target).c_str(), GENERIC_READ,
                         c.holder_share, nullptr, OPEN_EXISTING, 0, nullptr);
      ASSERT_NE(held, INVALID_HANDLE_VALUE);
    }
    EXPECT_EQ(MoveFileExA(source.c_str(), target.c_str(), c.flags) != FALSE, c.moves);
    if (!c.moves) {
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(c.last_error));
    }
    struct stat st;
    // The source name goes exactly when the move succeeds; a refused move leaves it, and a source
    // that never existed must not appear.
    EXPECT_EQ(stat(source.c_str(), &st) == 0, c.source_exists && !c.moves);
    if (c.new_target != nullptr) {
      EXPECT_EQ(ReadText("target.dat"), c.new_target);
    }
    if (held != INVALID_HANDLE_VALUE) {
      // The name now leads to "new" while the handle is still bound to the replaced file, so three
      // bytes of "old" are expected.
      if (c.holder == Holder::kTarget && c.moves) {
        // A handle on the replaced file keeps reading what it opened.
        char buffer[8] = {};
        DWORD read = 0;
        EXPECT_TRUE(ReadFile(held, buffer, sizeof(buffer), &read, nullptr));
        EXPECT_EQ(std::string(buffer, read), "old");
      }
      CloseHandle(held);
    }
  }
  EXPECT_FALSE(MoveFileExA(nullptr, Path("x").c_str(), 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(FileTest, Folders) {
  std::string sub = Path("sub");
  EXPECT_TRUE(CreateDirectoryA(sub.c_str(), nullptr));
  EXPECT_FALSE(CreateDirectoryA(sub.c_str(), nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  // Only the last part of the path is created; a missing parent is an error and is not made along
  // the way.
  EXPECT_FALSE(CreateDirectoryA(Path("missing/sub").c_str(), nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));

  WriteText("sub/file.dat", "x");
  EXPECT_FALSE(RemoveDirectoryA(sub.c_str()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIR_NOT_EMPTY));
  // Emptied by a POSIX call so that the removal below depends on RemoveDirectoryA alone.
  ASSERT_EQ(unlink(Path("sub/file.dat").c_str()), 0);
  EXPECT_TRUE(RemoveDirectoryA(sub.c_str()));
  EXPECT_FALSE(RemoveDirectoryA(sub.c_str()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

  EXPECT_FALSE(CreateDirectoryA(nullptr, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(RemoveDirectoryA(nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

// GetFileAttributesA, and W32_GetPathKindA, which leaves the read-only
// attribute out and otherwise tells the same.
TEST_F(FileTest, Attributes) {
  WriteText("plain.dat", "x");
  WriteText("readonly.dat", "x");
  ASSERT_EQ(chmod(Path("readonly.dat").c_str(), 0444), 0);
  ASSERT_EQ(mkdir(Path("folder").c_str(), 0777), 0);
  ASSERT_EQ(mkdir(Path("readonly_folder").c_str(), 0555), 0);
  ASSERT_EQ(symlink("folder", Path("to_folder").c_str()), 0);
  ASSERT_EQ(symlink("nowhere", Path("dangling").c_str()), 0);
  // The read-only attribute is expected to follow whether this process may write, not the mode
  // bits alone, so mode 0444 does not count as read-only for root.
  const bool root = geteuid() == 0;  // root may write anything
  const DWORD kReadOnly = root ? 0 : DWORD{FILE_ATTRIBUTE_READONLY};
  struct Case {
    const char* name;
    DWORD attributes;
    DWORD kind;
  };
  // FILE_ATTRIBUTE_NORMAL stands alone: a read-only file has just the read-only bit, and as root,
  // where that bit is absent, it falls back to normal. A link to a folder counts as the folder,
  // and a link that leads nowhere counts as a normal file and not as missing.
  const Case cases[] = {
      {"plain.dat", FILE_ATTRIBUTE_NORMAL, FILE_ATTRIBUTE_NORMAL},
      {"readonly.dat", root ? DWORD{FILE_ATTRIBUTE_NORMAL} : kReadOnly, FILE_ATTRIBUTE_NORMAL},
      {"folder", FILE_ATTRIBUTE_DIRECTORY, FILE_ATTRIBUTE_DIRECTORY},
      {"readonly_folder", FILE_ATTRIBUTE_DIRECTORY | kReadOnly, FILE_ATTRIBUTE_DIRECTORY},
      {"to_folder", FILE_ATTRIBUTE_DIRECTORY, FILE_ATTRIBUTE_DIRECTORY},
      {"dangling", FILE_ATTRIBUTE_NORMAL, FILE_ATTRIBUTE_NORMAL},
      {"missing", INVALID_FILE_ATTRIBUTES, INVALID_FILE_ATTRIBUTES},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GetFileAttributesA(Path(c.name).c_str()), c.attributes) << c.name;
    EXPECT_EQ(W32_GetPathKindA(Path(c.name).c_str()), c.kind) << c.name;
    // The same kind, with the time a folder listing gives (left alone when
    // the path is missing).
    FILETIME time = {0x5EED, 0x5EED};
    EXPECT_EQ(W32_GetPathKindAndTimeA(Path(c.name).c_str(), &time), c.kind) << c.name;
    EXPECT_EQ(W32_GetPathKindAndTimeA(Path(c.name).c_str(), nullptr), c.kind) << c.name;
    WIN32_FIND_DATAA listed;
    // The name has no wildcard, so the search finds that one entry and gives the time to compare
    // with.
    HANDLE find = FindFirstFileA(Path(c.name).c_str(), &listed);
    if (find == INVALID_HANDLE_VALUE) {
      // With no entry to compare with, the expected time becomes the value put into time above, so
      // the comparison proves that it was not written.
      listed.ftLastWriteTime = FILETIME{0x5EED, 0x5EED};
    } else {
      FindClose(find);
    }
    EXPECT_EQ(time.dwLowDateTime, listed.ftLastWriteTime.dwLowDateTime) << c.name;
    EXPECT_EQ(time.dwHighDateTime, listed.ftLastWriteTime.dwHighDateTime) << c.name;
  }
  FILETIME untouched = {1, 2};
  EXPECT_EQ(W32_GetPathKindAndTimeA(nullptr, &untouched), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(untouched.dwLowDateTime, 1u);
  // Both functions have the same signature, so one loop can hold them to the same error codes.
  for (auto attributes : {GetFileAttributesA, W32_GetPathKindA}) {
    EXPECT_EQ(attributes(Path("missing").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    // plain.dat is a file and cannot have anything below it, which counts as a bad path and not as
    // a missing file.
    EXPECT_EQ(attributes(Path("plain.dat/below").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    EXPECT_EQ(attributes(nullptr), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }
}

TEST_F(FileTest, ShortPathIsThePathItself) {
  // The file has to exist, since a path that is missing yields 0, as checked at the end.
  WriteText("long name.dat", "x");
  const std::string path = Path("long name.dat");
  const DWORD length = static_cast<DWORD>(path.size());
  // The filler shows whether a call wrote anything.
  std::vector<char> buffer(path.size() + 8, '#');

  // The result counts the terminating null only when the buffer is too small. For a path of 30
  // characters, sizes 0 and 30 both return 31, the size needed, while size 31 succeeds and returns
  // 30. A caller can thus detect a short buffer by a result larger than the size it passed.
  EXPECT_EQ(GetShortPathNameA(path.c_str(), nullptr, 0), length + 1);
  EXPECT_EQ(GetShortPathNameA(path.c_str(), buffer.data(), length), length + 1);
  EXPECT_EQ(buffer[0], '#');  // nothing copied when it does not fit
  EXPECT_EQ(GetShortPathNameA(path.c_str(), buffer.data(), length + 1), length);
  EXPECT_EQ(std::string(buffer.data()), path);
  // The same buffer may be both source and destination.
  EXPECT_EQ(GetShortPathNameA(buffer.data(), buffer.data(), length + 1), length);
  EXPECT_EQ(std::string(buffer.data()), path);

  EXPECT_EQ(GetShortPathNameA(Path("missing").c_str(), buffer.data(), 100), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(GetShortPathNameA(nullptr, buffer.data(), 100), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

}  // namespace
