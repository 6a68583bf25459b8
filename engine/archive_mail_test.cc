// Archives and mail through the engine's extractor worker: each member or
// attachment of a kind the engine reads is part of the file found, a few
// levels deep; an archive that expands too far keeps what it read and is
// named over a limit; damaged ones are named unreadable.
#if DTSS_WORKER_HAS_ARCHIVES
#include <archive.h>
#include <archive_entry.h>
#endif

#include "document_fixtures.h"
#include "engine_fixture.h"

namespace dtss_test {
namespace {

using Names = std::vector<std::string>;

#if DTSS_WORKER_HAS_ARCHIVES
// One regular file to put into a test archive: its path inside the archive and its bytes.
struct Member {
  std::string name, data;
};

// An archive of the members written by libarchive in one of its formats
// ("zip", "7z", "tar") and filters ("", "gzip", "bzip2", "xz", "zstd").
std::string MakeArchive(const std::string& format, const std::string& filter,
                        const std::vector<Member>& members) {
  // The buffer is fixed at 16 MiB, so a finished archive must fit in that; libarchive counts in
  // `used` the bytes it has written.
  std::string out(16 << 20, '\0');
  size_t used = 0;
  archive* a = archive_write_new();
  // libarchive has its own names for two formats: "tar" becomes "pax" and "7z" becomes "7zip".
  // Others pass unchanged, such as "zip", or the "raw" one test uses for a lone compressed text.
  const char* writer = format == "tar" ? "pax" : format == "7z" ? "7zip" : format.c_str();
  archive_write_set_format_by_name(a, writer);
  if (!filter.empty()) archive_write_add_filter_by_name(a, filter.c_str());
  archive_write_open_memory(a, &out[0], out.size(), &used);
  for (const Member& m : members) {
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, m.name.c_str());
    // The size has to be known before the header is written, since a tar header holds it ahead of
    // the data.
    archive_entry_set_size(entry, static_cast<la_int64_t>(m.data.size()));
    archive_entry_set_filetype(entry, AE_IFREG);
    archive_entry_set_perm(entry, 0644);
    archive_write_header(a, entry);
    archive_write_data(a, m.data.data(), m.data.size());
    archive_entry_free(entry);
  }
  // Closing writes what is still held back, such as zip's central directory or the compressor's
  // last block, so `used` is final only after it and the cut to size must come later.
  archive_write_close(a);
  archive_write_free(a);
  out.resize(used);
  return out;
}

// One file of `line` repeated to `bytes`, compressed by zstd alone, written
// a piece at a time so that the test never holds the expanded text.
std::string CompressedLines(const std::string& line, size_t bytes) {
  std::string out(16 << 20, '\0');
  size_t used = 0;
  archive* a = archive_write_new();
  // The raw format stores the bytes of its one entry with no header or name, so the result is a
  // plain .zst stream, not an archive of members.
  archive_write_set_format_raw(a);
  archive_write_add_filter_zstd(a);
  archive_write_open_memory(a, &out[0], out.size(), &used);
  archive_entry* entry = archive_entry_new();
  archive_entry_set_filetype(entry, AE_IFREG);
  archive_write_header(a, entry);
  std::string piece;
  while (piece.size() < (1u << 20)) piece += line;
  // Whole pieces are written, so the length is `bytes` rounded up to a piece. With the 8-byte
  // "farword\n" a piece is exactly 1 MiB, and 512 MiB takes 512 rounds.
  for (size_t written = 0; written < bytes; written += piece.size()) {
    archive_write_data(a, piece.data(), piece.size());
  }
  archive_entry_free(entry);
  archive_write_close(a);
  archive_write_free(a);
  out.resize(used);
  return out;
}
#endif

class ArchiveMailTest : public EngineTest {
 protected:
  // The limits are environment variables of the whole process. Clearing them here, not at the end
  // of a test, also covers a test that a failed ASSERT left early, so no limit leaks into the next
  // one.
  void TearDown() override {
#if DTSS_WORKER_HAS_ARCHIVES
    unsetenv("IDXLIB_ARCHIVE_EXPANSION_MIB");
    unsetenv("IDXLIB_WORKER_MEMORY_MIB");
#endif
    EngineTest::TearDown();
  }
  // The hit count the search gives for one file, named relative to the documents folder. A file
  // that is not among the results counts as 0.
  int HitsOf(const std::string& request, const std::string& relative) {
    for (const auto& f : Search(request, {index_}).files) {
      if (f.first == docs_ + "/" + relative) return f.second;
    }
    return 0;
  }
};

#if DTSS_WORKER_HAS_ARCHIVES
TEST_F(ArchiveMailTest, ArchivesOfEveryKindAreReadMemberByMember) {
  struct Kind {
    const char* file;
    const char* format;
    const char* filter;
    const char* word;
  } kinds[] = {
      {"a.zip", "zip", "", "zipword"},        {"a.tar", "tar", "", "tarword"},
      {"a.tar.gz", "tar", "gzip", "gzword"},  {"a.tar.bz2", "tar", "bzip2", "bzword"},
      {"a.tar.xz", "tar", "xz", "xzword"},    {"a.tar.zst", "tar", "zstd", "zstword"},
      {"a.7z", "7z", "", "sevenword"},
  };
  Names all;
  for (const Kind& k : kinds) {
    // The literal is split because E is a hex digit and would be read into the \x7F escape. The
    // length 7 is given because the bytes include a NUL, where a plain C string would end.
    std::string binary("\x7F" "ELF\x00\x01\x02", 7);
    // The junk is spelled in ordinary letters, so finding nothing for it shows that the member was
    // passed over, not that it held no word.
    binary += "binaryjunk" + std::string(64, '\0');
    Doc(k.file, MakeArchive(k.format, k.filter,
                            {{"docs/readme.txt", std::string(k.word) + " sharedword"},
                             {"docs/page.html", "<p>htmlmember sharedword</p>"},
                             {"bin/tool", binary}}));
    all.push_back(k.file);
  }
  Doc("notes.txt.xz", MakeArchive("raw", "xz", {{"data", "compressedword"}}));
  // Name lists are compared in order, and the table starts with a.zip, which sorts last.
  std::sort(all.begin(), all.end());
  ASSERT_EQ(IndexDocs(), 0) << (messages_.empty() ? "" : messages_.back());
  for (const auto& type : TypeCodes()) EXPECT_EQ(type.second, 223) << type.first;
  for (const Kind& k : kinds) {
    EXPECT_EQ(Find(k.word), Names{k.file}) << k.word;
    // One hit comes from readme.txt and one from page.html.
    EXPECT_EQ(HitsOf("sharedword", k.file), 2) << k.file;  // the members' hits add up
  }
  EXPECT_EQ(Find("htmlmember readme"), all);  // member names are text too
  EXPECT_EQ(Find("binaryjunk"), Names{});
  EXPECT_EQ(Find("compressedword"), Names{"notes.txt.xz"});
}

TEST_F(ArchiveMailTest, MembersInsideMembersAreReadAFewLevelsDeep) {
  // level0.zip holds level1.tar.gz, which holds level2.zip, ... each level
  // with a word of its own.
  std::string inner = MakeZip({{"deep.txt", "levelword6"}});
  // Built from the inside out: odd levels become tar.gz and even ones zip, and the child's
  // extension must name the format of the round before. Level 5 packs level6.zip into a tar.gz,
  // which level 4 then stores as level5.tar.gz.
  for (int level = 5; level >= 0; --level) {
    std::string word = "levelword" + std::to_string(level);
    std::string child = "level" + std::to_string(level + 1) + (level % 2 ? ".zip" : ".tar.gz");
    inner = level % 2 ? MakeArchive("tar", "gzip", {{word + ".txt", word}, {child, inner}})
                      : MakeZip({{word + ".txt", word}, {child, inner}});
  }
  Doc("level0.zip", inner);
  // Stopping at the depth limit is no failure: the result is 0, not the 4 expected where files go
  // over a limit.
  ASSERT_EQ(IndexDocs(), 0);
  for (int level = 0; level <= 6; ++level) {
    std::string word = "levelword" + std::to_string(level);
    // levelword4 lies in level4.zip, four archives inside level0.zip, and is the deepest one
    // found. The child's name, such as level5.tar.gz, does not contain the word, so it cannot
    // cause a false hit.
    EXPECT_EQ(Find(word), level <= 4 ? Names{"level0.zip"} : Names{}) << word;
  }
}

TEST_F(ArchiveMailTest, ArchiveExpandingPastTheBoundKeepsWhatItReadAndIsNamed) {
  setenv("IDXLIB_ARCHIVE_EXPANSION_MIB", "1", 1);
  Doc("bomb.zip", MakeZip({{"first.txt", "firstword"},
                           {"zeros.txt", std::string(4 << 20, 'a')},
                           {"after.txt", "afterword"}}));
  // A bomb one level down counts against the same bound.
  Doc("nested.zip", MakeZip({{"inner.zip", MakeZip({{"big.txt", std::string(3 << 20, 'b')}})},
                             {"later.txt", "laterword"}}));
  Doc("small.zip", MakeZip({{"fine.txt", "fineword"}}));
  // A member that alone passes the bound keeps the part of it read.
  std::string words;
  while (words.size() < (3u << 20)) words += "bigword ";
  Doc("single.zip", MakeZip({{"big.txt", words}}));
#if DTSS_WORKER_HAS_MAIL
  Doc("big.eml", "From: a@example.org\nSubject: big\n\n" + words);
#endif
  // 4 is the result expected here and below when files are over a limit or unreadable; the index
  // is still made and can be searched.
  ASSERT_EQ(IndexDocs(), 4);
  EXPECT_EQ(Find("firstword"), Names{"bomb.zip"});
  Names big = {"single.zip"};
#if DTSS_WORKER_HAS_MAIL
  big = {"big.eml", "single.zip"};
#endif
  EXPECT_EQ(Find("bigword"), big);
  // Both words come after the member that used up the bound, so neither may be found. In
  // nested.zip the 3 MiB inside inner.zip leave nothing for later.txt.
  EXPECT_EQ(Find("afterword OR laterword"), Names{});
  EXPECT_EQ(Find("fineword"), Names{"small.zip"});
  std::string list = PassedOver();
  EXPECT_NE(list.find("over-limit\t" + docs_ + "/bomb.zip\n"), std::string::npos) << list;
  EXPECT_NE(list.find("over-limit\t" + docs_ + "/nested.zip\n"), std::string::npos) << list;
  EXPECT_EQ(list.find("small.zip"), std::string::npos) << list;
}

// A single compressed text is read within the bound, however far it
// expands, and within the worker's memory, even when its lines of one word
// each could pass for a listing of names.
TEST_F(ArchiveMailTest, SingleCompressedTextExpandingFarIsReadWithinTheBound) {
  setenv("IDXLIB_ARCHIVE_EXPANSION_MIB", "1", 1);
  // The text expands to 512 MiB, twice the worker's memory, so a worker that held all of it would
  // fail.
  setenv("IDXLIB_WORKER_MEMORY_MIB", "256", 1);
  Doc("far.txt.zst", CompressedLines("farword\n", size_t{512} << 20));
  ASSERT_EQ(IndexDocs(), 4);
  EXPECT_EQ(Find("farword"), Names{"far.txt.zst"});
  EXPECT_NE(PassedOver().find("over-limit\t" + docs_ + "/far.txt.zst\n"), std::string::npos)
      << PassedOver();
}

TEST_F(ArchiveMailTest, DamagedArchivesAreUnreadableAndNamed) {
  std::string tgz = MakeArchive("tar", "gzip", {{"a.txt", "goneword"}});
  std::string sevenz = MakeArchive("7z", "", {{"a.txt", "goneword"}});
  // A gzip header takes at least 10 bytes, so 12 leave the kind recognizable but next to no
  // compressed data.
  Doc("cut.tar.gz", tgz.substr(0, 12));
  // The first 32 bytes are 7z's start header, which points to a later header; the filler stands
  // where that and the data would be.
  Doc("junk.7z", sevenz.substr(0, 32) + std::string(100, '\x55'));
  Doc("junk.tar.xz", std::string("\xFD" "7zXZ\x00", 6) + std::string(200, '\x11'));
  // The whole archive holds the same word, which shows that the word can be found and that damaged
  // neighbours do not stop the run.
  Doc("good.tar.gz", tgz);
  ASSERT_EQ(IndexDocs(), 4);
  EXPECT_EQ(Find("goneword"), Names{"good.tar.gz"});
  std::string list = PassedOver();
  for (const char* name : {"cut.tar.gz", "junk.7z", "junk.tar.xz"}) {
    EXPECT_NE(list.find(std::string("unreadable\t") + docs_ + "/" + name + "\n"),
              std::string::npos)
        << name << "\n" << list;
  }
}
#endif

#if DTSS_WORKER_HAS_MAIL
// Turns each three bytes into four digits, padding a short last group with '='. "A" is 0x41, so v
// is 0x410000; its top two groups of six bits are both 16, giving "QQ==".
std::string Base64(const std::string& data) {
  static const char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i < data.size(); i += 3) {
    // Without the cast to unsigned char, a byte from 0x80 up could be negative and spill ones into
    // the other digits.
    uint32_t v = static_cast<unsigned char>(data[i]) << 16;
    if (i + 1 < data.size()) v |= static_cast<unsigned char>(data[i + 1]) << 8;
    if (i + 2 < data.size()) v |= static_cast<unsigned char>(data[i + 2]);
    out += kDigits[v >> 18 & 63];
    out += kDigits[v >> 12 & 63];
    out += i + 1 < data.size() ? kDigits[v >> 6 & 63] : '=';
    out += i + 2 < data.size() ? kDigits[v & 63] : '=';
    // Breaks lines after 76 digits, MIME's limit. A full line with its newline is 77 characters,
    // so the remainder is 76 at sizes 76, 153 and so on; 76 is a multiple of 4, so no group steps
    // over it.
    if (out.size() % 77 == 76) out += "\n";
  }
  return out + "\n";
}

TEST_F(ArchiveMailTest, MailHeadersPartsAndAttachmentsAreFound) {
  // Two messages, each opened by a "From " line. The first tests decoding: an encoded-word
  // subject, =E9 as an ISO-8859-1 letter, and a "=" at a line's end that joins "qpword" and
  // "joined". The second carries an HTML part, a zip and a binary attachment, all in base64.
  std::string mbox =
      "From ada@example.org Mon Jan  1 00:00:00 2024\n"
      "From: Ada Lovelace <ada@example.org>\n"
      "To: Charles Babbage <charles@example.org>\n"
      "Cc: Mary Somerville <mary@example.org>\n"
      "Subject: =?UTF-8?B?RW5naW5lIG5vdGVz?=\n"
      "Date: Mon, 1 Jan 2024 10:00:00 +0000\n"
      "MIME-Version: 1.0\n"
      "Content-Type: text/plain; charset=iso-8859-1\n"
      "Content-Transfer-Encoding: quoted-printable\n"
      "\n"
      "The analytical caf=E9 opens at ten, qpword=\n"
      "joined.\n"
      "\n"
      "From charles@example.org Tue Jan  2 00:00:00 2024\n"
      "From: Charles Babbage <charles@example.org>\n"
      "To: Ada Lovelace <ada@example.org>\n"
      "Subject: Plans\n"
      "MIME-Version: 1.0\n"
      "Content-Type: multipart/mixed; boundary=\"outer\"\n"
      "\n"
      "--outer\n"
      "Content-Type: text/html; charset=utf-8\n"
      "Content-Transfer-Encoding: base64\n"
      "\n" +
      Base64("<html><body><p>htmlpartword &amp; more</p><script>scriptjunk</script></body></html>") +
      "--outer\n"
      "Content-Type: application/zip\n"
      "Content-Disposition: attachment; filename=\"drawings.zip\"\n"
      "Content-Transfer-Encoding: base64\n"
      "\n" +
      Base64(MakeZip({{"gears.txt", "attachedword inside a zip"}})) +
      "--outer\n"
      "Content-Type: application/octet-stream\n"
      "Content-Disposition: attachment; filename=\"tool.bin\"\n"
      "Content-Transfer-Encoding: base64\n"
      "\n" +
      Base64(std::string("\x00\x01\x02octetjunk\x00", 13)) + "--outer--\n";
  Doc("inbox.mbox", mbox);
  Doc("single.eml",
      "From: Grace Hopper <grace@example.org>\nSubject: Compilers\nDate: Fri, 5 Jan 2024 "
      "09:00:00 +0000\n\nemlbodyword\n");
  // Starts like a mail header but is plain text, and must stay findable as such.
  Doc("not-mail.txt", "From: nobody in particular, a plain sentence with mailjunk\n");
  ASSERT_EQ(IndexDocs(), 0) << (messages_.empty() ? "" : messages_.back());
  std::map<std::string, int> types = TypeCodes();
  EXPECT_EQ(types["inbox.mbox"], 203);
  EXPECT_EQ(types["single.eml"], 203);
  // The words of one request may come from different places in a file: "attachedword" is text in
  // the zip, "drawings" the attachment's name and "gears" a member's name. "2024" finds single.eml
  // through its Date header alone. The request expecting nothing joins script text, an attachment
  // of no readable kind and the subject's undecoded form.
  struct Case {
    const char* request;
    Names expected;
  } cases[] = {
      {"lovelace babbage somerville", {"inbox.mbox"}},
      {"\"engine notes\"", {"inbox.mbox"}},
      {"2024", {"inbox.mbox", "single.eml"}},
      {"caf\xC3\xA9 qpwordjoined", {"inbox.mbox"}},
      {"htmlpartword", {"inbox.mbox"}},
      {"attachedword drawings gears", {"inbox.mbox"}},
      {"scriptjunk OR octetjunk OR RW5naW5l", {}},
      {"hopper compilers emlbodyword", {"single.eml"}},
      {"mailjunk", {"not-mail.txt"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Find(c.request), c.expected) << c.request;
  }
}
#endif

}  // namespace
}  // namespace dtss_test
