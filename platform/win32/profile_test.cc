// Tests of private profile reading: the reading rules over one sample file,
// the list forms, cutting to the buffer, numbers, and files that are not
// well-formed profiles, and that a file read before is read anew however
// it changes.

#include "win32/profile.h"

#include <fcntl.h>
#include <ftw.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "win32/errors.h"

namespace {

// Sample shared by the tests through a fixture that writes it to a new folder for each test. It is
// laid out so that one file can tell the reading rules apart: "Index" occurs twice in different
// case and "Dup" twice within it, so a lookup shows that the first match wins, while "Extra"
// stands only in the repeated section and shows that the search goes on there. Only the last
// section ends its lines in CR LF. The lists of names and their byte counts in
// NullSectionOrKeyListsNames follow from this text, so an added key or section changes those too.
const char kSample[] =
    "; a comment before any section\n"
    "Stray = before any section\n"
    "[Index]\n"
    "Name = My Index  \n"
    "Quoted = \"  spaced value  \"\n"
    "Single='single'\n"
    "Mixed=\"mismatched'\n"
    "Lone=\"\n"
    "Twice=\"\"inner\"\"\n"
    "Empty =\n"
    "No equals sign here\n"
    ";Commented = out\n"
    "Dup = first\n"
    "DUP = second\n"
    "Path = C:\\a=b;c\n"
    "  [  Spaced Section  ]  \n"
    "\tkey\t=\ttab value\t\n"
    "[index]\n"
    "Name = in the repeated section\n"
    "Extra = from the repeated section\n"
    "[CRLF]\r\n"
    "Key = crlf value\r\n"
    "Number = -17 \r\n";

// Callback for nftw, where a result other than 0 ends the walk, so a failed removal leaves the
// rest of the folder in place.
int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) { return remove(path); }

class ProfileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = ::testing::TempDir() + "profile_test_XXXXXX";
    // mkdtemp writes the final name over the X characters, so it needs a writable array with its
    // own closing null rather than the string's constant data.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    ASSERT_NE(mkdtemp(buffer.data()), nullptr);
    folder_ = buffer.data();
    // sizeof counts the literal's closing null; the 1 taken off keeps that byte out of the file.
    sample_ = Write("sample.ini", std::string(kSample, sizeof kSample - 1));
  }

  // FTW_DEPTH visits a folder after its contents, which remove needs because it takes only empty
  // folders. FTW_PHYS keeps the walk from following symbolic links out of the folder.
  void TearDown() override { nftw(folder_.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS); }

  // Creates the file or, if it exists, empties and refills it under the same inode. The length
  // comes from `bytes`, so NUL bytes reach the file. The checks are EXPECT because ASSERT returns
  // without a value and so cannot stand in a function that returns one.
  std::string Write(const std::string& name, const std::string& bytes) {
    std::string path = folder_ + "/" + name;
    FILE* file = fopen(path.c_str(), "wb");
    EXPECT_NE(file, nullptr);
    if (file != nullptr) {
      fwrite(bytes.data(), 1, bytes.size(), file);
      fclose(file);
    }
    return path;
  }

  // Reads one string and checks the buffer rules on the way. The buffer has one '#' more than the
  // call is told of: with size 4 and "My Index", 3 characters are copied, buffer[3] is the null
  // and buffer[4] must still be '#'. `size` must be at least 1, as the count has to stay below it.
  static std::string Read(const char* section, const char* key, const char* fallback,
                          const std::string& file, DWORD size = 256) {
    std::vector<char> buffer(size + 1, '#');
    DWORD copied =
        GetPrivateProfileStringA(section, key, fallback, buffer.data(), size, file.c_str());
    EXPECT_LT(copied, size);
    EXPECT_EQ(buffer[copied], '\0');
    EXPECT_EQ(buffer[size], '#') << "wrote past the buffer";
    return std::string(buffer.data(), copied);
  }

  std::string folder_;
  std::string sample_;
};

TEST_F(ProfileTest, ValuesFollowTheReadingRules) {
  struct Case {
    const char* section;
    const char* key;
    const char* fallback;
    const char* expected;
  };
  // Some rows hang on one detail. "Twice" loses just its outer pair of quotes, "Lone" is a single
  // quote and so no pair, and "Path" is split at its first '=' with the ';' kept as part of the
  // value. "Empty" is found and gives an empty string, not the default.
  const Case cases[] = {
      {"Index", "Name", "-", "My Index"},
      {"INDEX", "nAmE", "-", "My Index"},
      {"Index", "Quoted", "-", "  spaced value  "},
      {"Index", "Single", "-", "single"},
      {"Index", "Mixed", "-", "\"mismatched'"},
      {"Index", "Lone", "-", "\""},
      {"Index", "Twice", "-", "\"inner\""},
      {"Index", "Empty", "-", ""},
      {"Index", "Dup", "-", "first"},
      {"Index", "Path", "-", "C:\\a=b;c"},
      {"Spaced Section", "key", "-", "tab value"},
      {"Index", "Extra", "-", "from the repeated section"},
      {"CRLF", "Key", "-", "crlf value"},
      // Missing keys and sections give the default, its trailing blanks cut.
      {"Index", "No equals sign here", "-", "-"},
      {"Index", "Commented", "-", "-"},
      {"Index", ";Commented", "-", "-"},
      {"Index", "Stray", "-", "-"},
      {"Index", "key", "-", "-"},
      {"Nowhere", "Name", "fallback \t ", "fallback"},
      {"Index", "Missing", "  leading kept", "  leading kept"},
      {"Index", "Missing", nullptr, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.section) + "/" + c.key);
    EXPECT_EQ(Read(c.section, c.key, c.fallback, sample_), c.expected);
  }
  EXPECT_EQ(Read("Index", "Name", "missing file", folder_ + "/absent.ini"), "missing file");
}

TEST_F(ProfileTest, ValueIsCutToTheBuffer) {
  // A size of n leaves room for n - 1 characters: 4 gives "My " with its blank kept, as blanks are
  // trimmed before the cut, and 9 just holds the 8 characters of "My Index". The default is cut in
  // the same way.
  EXPECT_EQ(Read("Index", "Name", "", sample_, 4), "My ");
  EXPECT_EQ(Read("Index", "Name", "", sample_, 9), "My Index");
  EXPECT_EQ(Read("Index", "Name", "", sample_, 1), "");
  EXPECT_EQ(Read("Nowhere", "Name", "default", sample_, 4), "def");

  // With size 0 there is no room even for the null, so one char is buffer enough to show that
  // nothing is written.
  char untouched = '#';
  EXPECT_EQ(GetPrivateProfileStringA("Index", "Name", "", &untouched, 0, sample_.c_str()), 0u);
  EXPECT_EQ(untouched, '#');
  EXPECT_EQ(GetPrivateProfileStringA("Index", "Name", "", nullptr, 64, sample_.c_str()), 0u);
  EXPECT_EQ(Read("Index", "Name", "no file", std::string(), 64), "no file");
}

TEST_F(ProfileTest, NullSectionOrKeyListsNames) {
  struct Case {
    const char* section;
    DWORD size;
    std::string expected;  // the buffer up to and with the closing null(s)
    DWORD result;
  };
  // The length is given because a string made from the literal alone would end at its first null.
  // Here it is 6 + 15 + 5 bytes for the names with their nulls, and 1 for the null that closes the
  // list. The repeated section is listed once, in its first spelling.
  const std::string sections("Index\0Spaced Section\0CRLF\0\0", 27);
  const std::string keys("Name\0Quoted\0Single\0Mixed\0Lone\0Twice\0Empty\0Dup\0Path\0Extra\0\0",
                         58);
  // The result counts the null after each name but not the closing one: 26 for the 27 bytes of
  // `sections`, so size 27 is the smallest that holds them whole. At 26 the list is cut to 24
  // characters, which takes the F off "CRLF". Sizes 2 and 1 leave room for nulls only and give 0.
  const Case cases[] = {
      {nullptr, 64, sections, 26},
      {nullptr, 27, sections, 26},
      // Cut to size - 2 characters and closed with two nulls.
      {nullptr, 26, std::string("Index\0Spaced Section\0CRL\0\0", 26), 24},
      {nullptr, 8, std::string("Index\0\0\0", 8), 6},
      {nullptr, 2, std::string("\0\0", 2), 0},
      {nullptr, 1, std::string("\0", 1), 0},
      {"index", 128, keys, 57},
      {"Nowhere", 16, std::string("\0\0", 2), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.section == nullptr ? "(sections)" : c.section) + " size " +
                 std::to_string(c.size));
    std::vector<char> buffer(c.size, '#');
    DWORD result = GetPrivateProfileStringA(c.section, nullptr, "default", buffer.data(), c.size,
                                            sample_.c_str());
    EXPECT_EQ(result, c.result);
    // Limits the comparison to bytes the buffer has, should a row expect more than its size.
    size_t shown = c.expected.size() < c.size ? c.expected.size() : c.size;
    EXPECT_EQ(std::string(buffer.data(), shown), c.expected.substr(0, shown));
  }
}

TEST_F(ProfileTest, IntegersReadLeadingDigitsWithSign) {
  std::string file = Write("numbers.ini",
                           "[N]\n"
                           "plain = 42\n"
                           "negative = -17\n"
                           "plus = +8\n"
                           "trailing = 12abc\n"
                           "letters = abc\n"
                           "empty =\n"
                           "quoted = \"33\"\n"
                           "spaced sign = - 5\n"
                           "hex = 0x10\n");
  struct Case {
    const char* key;
    UINT expected;
  };
  // The default 99 is for a missing key only: a key whose value is empty or starts with no digits
  // gives 0. Reading stops at the first character that is no digit, so "0x10" gives 0, and a blank
  // after the sign leaves "- 5" without digits.
  const Case cases[] = {
      {"plain", 42},  {"negative", static_cast<UINT>(-17)},
      {"plus", 8},    {"trailing", 12},
      {"letters", 0}, {"empty", 0},
      {"quoted", 33}, {"spaced sign", 0},
      {"hex", 0},     {"missing", 99},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GetPrivateProfileIntA("N", c.key, 99, file.c_str()), c.expected) << c.key;
  }
  EXPECT_EQ(GetPrivateProfileIntA("CRLF", "Number", 5, sample_.c_str()), static_cast<UINT>(-17));
  // A negative default comes back unchanged in its bits, so it is compared as the UINT that -3
  // converts to.
  EXPECT_EQ(GetPrivateProfileIntA("Nowhere", "plain", -3, file.c_str()), static_cast<UINT>(-3));
  EXPECT_EQ(GetPrivateProfileIntA("N", "plain", 7, (folder_ + "/absent.ini").c_str()), 7u);
  EXPECT_EQ(GetPrivateProfileIntA("N", nullptr, 7, file.c_str()), 7u);
}

TEST_F(ProfileTest, FilesThatAreNoProfilesGiveDefaults) {
  std::string binary;
  // As 37 is odd, each run of 256 bytes holds every byte value once, line ends and NULs among
  // them; i / 256 shifts each run by one so that the runs differ. The content is the same on each
  // test run.
  for (int i = 0; i < 65536; ++i) binary += static_cast<char>((i * 37 + i / 256) & 0xff);
  // 29 is the full length with both NUL bytes; without it the string would end after "va".
  std::string nul_bytes("[S]\nk=va\0lue\n[T]\n\0junk\nj = 2\n", 29);
  // The first line alone is 4 MiB, past the 1 MiB of kLargestSnapshot, so this file takes the line
  // by line path and the section after that line must still be found.
  std::string huge_line = std::string(4 << 20, 'x') + "\n[S]\nk = after a huge line\n";
  std::string bom = "\xEF\xBB\xBF[S]\nk = after a byte order mark\n";

  const std::string binary_file = Write("binary.ini", binary);
  EXPECT_EQ(Read("S", "k", "dflt", binary_file), "dflt");
  // The results of these two calls are not compared: any bytes may come out of such a file. Read
  // still checks the count, the closing null and the guard byte.
  GetPrivateProfileIntA(nullptr, nullptr, 0, binary_file.c_str());
  Read(nullptr, nullptr, nullptr, binary_file, 4096);

  // A NUL byte ends its line; the next lines still count.
  const std::string nul_file = Write("nul.ini", nul_bytes);
  EXPECT_EQ(Read("S", "k", "dflt", nul_file), "va");
  EXPECT_EQ(Read("T", "j", "dflt", nul_file), "2");

  EXPECT_EQ(Read("S", "k", "dflt", Write("huge.ini", huge_line)), "after a huge line");
  EXPECT_EQ(Read("S", "k", "dflt", Write("bom.ini", bom)), "after a byte order mark");

  // A folder and a FIFO are no profiles; the FIFO must not block the reader.
  EXPECT_EQ(Read("S", "k", "dflt", folder_), "dflt");
  std::string fifo = folder_ + "/fifo.ini";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(Read("S", "k", "dflt", fifo), "dflt");
}

// The last error tells a file that is not there, or not readable, from one
// that was read and lacks the value: only a read that happened leaves it.
TEST_F(ProfileTest, LastErrorTellsAFailedReadFromAMissingValue) {
  const std::string fifo = folder_ + "/fifo.ini";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string huge = Write("huge.ini", std::string(4 << 20, 'x') + "\n[S]\nk = 1\n");
  struct Case {
    const char* what;
    std::string file;
    const char* key;
    DWORD error;
  };
  // A null key marks the row that asks for a missing section; the loop then uses "no such section"
  // with key "k". The huge file is there because it is read by another path than the sample, and
  // both must leave the same error.
  const Case cases[] = {
      {"missing key", sample_, "no such key", ERROR_SUCCESS},
      {"missing section", sample_, nullptr, ERROR_SUCCESS},
      {"missing key of a file read line by line", huge, "no such key", ERROR_SUCCESS},
      {"missing file", folder_ + "/absent.ini", "k", ERROR_FILE_NOT_FOUND},
      {"missing folder", folder_ + "/absent/x.ini", "k", ERROR_FILE_NOT_FOUND},
      {"a folder", folder_, "k", ERROR_ACCESS_DENIED},
      {"a FIFO", fifo, "k", ERROR_ACCESS_DENIED},
  };
  for (const Case& c : cases) {
    const char* section = c.key == nullptr ? "no such section" : "S";
    const char* key = c.key == nullptr ? "k" : c.key;
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(Read(section, key, "dflt", c.file), "dflt") << c.what;
    EXPECT_EQ(GetLastError(), c.error) << c.what << ", string";
    // Set back again so that the number call is judged by its own error, not by one left from the
    // string call.
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(GetPrivateProfileIntA(section, key, 7, c.file.c_str()), 7u) << c.what;
    EXPECT_EQ(GetLastError(), c.error) << c.what << ", number";
  }
}

// Each way a file can change after it was read (and kept: its times are
// old enough to be trusted) is seen by the next read.
TEST_F(ProfileTest, ChangedFileIsReadAnew) {
  struct Change {
    const char* name;
    // A plain function pointer, so the lambdas below can capture nothing and get the path and
    // folder as arguments.
    void (*apply)(const std::string& path, const std::string& folder);
    const char* expected;
  };
  static const char kBefore[] = "[S]\nk = before\n";
  static const char kAfter[] = "[S]\nk = after!\n";  // the same size
  // "r+b" writes over the old bytes without emptying the file, so the inode stays; as both texts
  // have the same length, no old tail is left.
  auto rewrite = [](const std::string& path, const char* text) {
    FILE* file = fopen(path.c_str(), "r+b");
    ASSERT_NE(file, nullptr);
    fputs(text, file);
    fclose(file);
  };
  const Change changes[] = {
      {"rewritten in place, same size",
       [](const std::string& path, const std::string&) {
         FILE* file = fopen(path.c_str(), "r+b");
         fputs("[S]\nk = after!\n", file);
         fclose(file);
       },
       "after!"},
      {"rewritten, its modification time put back",
       [](const std::string& path, const std::string&) {
         struct stat old;
         stat(path.c_str(), &old);
         FILE* file = fopen(path.c_str(), "r+b");
         fputs("[S]\nk = after!\n", file);
         fclose(file);
         // Putting the modification time back itself sets the change time, which no call can put
         // back. With device, inode, size and modification time equal, that is what gives the
         // rewrite away.
         const struct timespec times[2] = {old.st_atim, old.st_mtim};
         utimensat(AT_FDCWD, path.c_str(), times, 0);
       },
       "after!"},
      {"replaced by another file",
       [](const std::string& path, const std::string& folder) {
         // Written beside the old file, as rename works only within one file system. The path then
         // leads to another inode.
         std::string other = folder + "/other.ini";
         FILE* file = fopen(other.c_str(), "wb");
         fputs("[S]\nk = after!\n", file);
         fclose(file);
         rename(other.c_str(), path.c_str());
       },
       "after!"},
      {"grown too large to hold",
       [](const std::string& path, const std::string&) {
         FILE* file = fopen(path.c_str(), "wb");
         fputs("[S]\nk = large\n", file);
         // 2 MiB of ';' form one comment line that takes the file past the size limit, so the same
         // path goes from a held snapshot to reading line by line.
         fputs(std::string(2 << 20, ';').c_str(), file);
         fclose(file);
       },
       "large"},
      {"removed", [](const std::string& path, const std::string&) { remove(path.c_str()); },
       "dflt"},
      {"made a folder",
       [](const std::string& path, const std::string&) {
         remove(path.c_str());
         mkdir(path.c_str(), 0700);
       },
       "dflt"},
  };
  // All files are written before the single wait, so one pause ages them all.
  std::vector<std::string> paths;
  for (size_t i = 0; i < sizeof changes / sizeof changes[0]; ++i) {
    paths.push_back(Write("change" + std::to_string(i) + ".ini", kBefore));
  }
  // Older than the margin of the file times' clock, so the reads keep them.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // The first read parses the file and the second may be answered from the cache, so a change
  // applied after them meets a kept state. 300 ms exceeds the 100 ms margin of IsSettled; where
  // file times hold whole seconds the margin is 3 s, and the expected values are the same with or
  // without a kept state.
  for (size_t i = 0; i < paths.size(); ++i) {
    SCOPED_TRACE(changes[i].name);
    EXPECT_EQ(Read("S", "k", "dflt", paths[i]), "before");
    EXPECT_EQ(Read("S", "k", "dflt", paths[i]), "before");
    changes[i].apply(paths[i], folder_);
    EXPECT_EQ(Read("S", "k", "dflt", paths[i]), changes[i].expected);
    EXPECT_EQ(GetPrivateProfileIntA("S", "absent", 3, paths[i].c_str()), 3u);
  }
  // A file changed just now, and changed again at once, is not answered
  // from the first state.
  const std::string fresh = Write("fresh.ini", kBefore);
  // This read comes right after the write, within the margin, so its state is not kept. The
  // rewrite has the same size and could carry the same times, which would make the two states look
  // alike.
  EXPECT_EQ(Read("S", "k", "dflt", fresh), "before");
  rewrite(fresh, kAfter);
  EXPECT_EQ(Read("S", "k", "dflt", fresh), "after!");
}

}  // namespace

// The reads of a burst see the file as at the first of them: a change in
// between is seen after the burst's end, by another thread at once, and a
// missing file stays missing for the burst.
TEST_F(ProfileTest, ReadsOfABurstSeeTheFileAsAtTheFirst) {
  const std::string file = Write("burst.ini", "[S]\nk = first\n");
  const std::string missing = folder_ + "/missing.ini";
  W32_BeginProfileReads(file.c_str());
  // A burst belongs to one thread and one path, so each file needs its own pair of calls.
  W32_BeginProfileReads(missing.c_str());
  EXPECT_EQ(Read("S", "k", "", file), "first");
  EXPECT_EQ(Read("S", "k", "none", missing), "none");
  Write("burst.ini", "[S]\nk = second, longer\n");
  Write("missing.ini", "[S]\nk = there\n");
  EXPECT_EQ(Read("S", "k", "", file), "first");
  EXPECT_EQ(Read("S", "k", "none", missing), "none");
  std::string seen_by_another_thread;
  // The join comes before the comparison, so the string is complete when this thread reads it.
  std::thread([&] { seen_by_another_thread = Read("S", "k", "", file); }).join();
  EXPECT_EQ(seen_by_another_thread, "second, longer");

  // The depth goes from 1 to 2 and back to 1, so the first answer stays. It is dropped when the
  // outer end brings the depth to 0, and the next read looks at the file again.
  W32_BeginProfileReads(file.c_str());  // nested: the burst ends with the outer end only
  W32_EndProfileReads(file.c_str());
  EXPECT_EQ(Read("S", "k", "", file), "first");
  W32_EndProfileReads(file.c_str());
  W32_EndProfileReads(missing.c_str());
  EXPECT_EQ(Read("S", "k", "", file), "second, longer");
  EXPECT_EQ(Read("S", "k", "none", missing), "there");
}
