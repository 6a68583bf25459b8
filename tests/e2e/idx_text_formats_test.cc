// idx search finds the words of texts in other character sets, of
// decomposed accents and of compressed manual pages.
#include <unistd.h>

#include <cstdio>

#include "e2e_support.h"

namespace e2e {
namespace {

using IdxTextFormatsTest = IdxTest;

TEST_F(IdxTextFormatsTest, CharacterSetsAccentsAndManualPagesAreSearchable) {
  // "Moscow, the capital of Russia" in KOI8-R; "Tokyo is the capital of
  // Japan" in Shift-JIS.
  WriteFile(Path("docs/koi8r.txt"),
            "\xED\xCF\xD3\xCB\xD7\xC1 - \xD3\xD4\xCF\xCC\xC9\xC3\xC1 \xF2\xCF\xD3\xD3\xC9\xC9, "
            "\xCB\xD2\xD5\xD0\xCE\xC5\xCA\xDB\xC9\xCA \xC7\xCF\xD2\xCF\xC4 \xD3\xD4\xD2\xC1\xCE"
            "\xD9.");
  WriteFile(Path("docs/sjis.txt"),
            "\x93\x8C\x8B\x9E\x82\xCD\x93\xFA\x96{\x82\xCC\x8E\xF1\x93s\x82\xC5\x82\xA0\x82\xE8"
            "\x81\x41\x90\xA2\x8A\x45\x8D\xC5\x91\xE5\x82\xCC\x93s\x8Es\x8C\x97\x82\xCC\x88\xEA"
            "\x82\xC2\x82\xC5\x82\xB7\x81\x42");
  WriteFile(Path("docs/decomposed.txt"), "Cafe\xCC\x81 society\n");
  WriteGzipFile(Path("docs/man/frob.1.gz"),
                ".TH FROB 1\n.SH NAME\nfrob \\- turn \\fBwidgets\\fR into gadgets\n");
  CreateIndex("Texts", {"--location", Path("docs"), "--subfolders"});
  struct Case {
    const char* request;
    std::set<std::string> found;
    bool needs_detection = false;  // of the character set
  } cases[] = {
      {"\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0", {"koi8r.txt"}, true},  // Москва
      {"\xE6\x9D\xB1\xE4\xBA\xAC", {"sjis.txt"}, true},                           // 東京
      {"caf\xC3\xA9", {"decomposed.txt"}},
      {"\"turn widgets into gadgets\"", {"frob.1.gz"}},
      {"fBwidgets OR TH", {}},
  };
  for (const Case& c : cases) {
    // A build without detection reads such texts as Windows-1252.
    if (c.needs_detection && !DTSS_HAS_CHARSET_DETECTION) continue;
    IdxRun run = RunIdx({"search", c.request});
    EXPECT_EQ(run.status, c.found.empty() ? 1 : 0) << c.request << run.err;
    EXPECT_EQ(FoundNameSet(run.out), c.found) << c.request;
  }
}

// A mail folder whose message carries a gzip-compressed tar as a base64
// attachment: its words are found through the worker, the mbox is the file.
TEST_F(IdxTextFormatsTest, MailAndArchivesAreSearchable) {
  std::string program = IDX_BINARY;
  std::string worker = program.substr(0, program.rfind('/')) + "/../lib/dtss-extract";
  if (access(worker.c_str(), X_OK) != 0) GTEST_SKIP() << "this build has no extractor worker";
  // "notes.tar.gz": a tar holding notes/plan.txt with "tarmemberword",
  // written as gzip by the test and sent as the attachment.
  std::string tar(1024 + 512, '\0');
  std::string name = "notes/plan.txt", body = "tarmemberword\n";
  tar.replace(0, name.size(), name);
  tar.replace(100, 7, "0000644");
  tar.replace(124, 11, "00000000016");  // the size, 14, in octal
  tar.replace(136, 11, "00000000000");
  tar[156] = '0';
  tar.replace(257, 6, std::string("ustar\0", 6));
  tar.replace(263, 2, "00");
  tar.replace(148, 8, "        ");
  unsigned sum = 0;
  for (int i = 0; i < 512; ++i) sum += static_cast<unsigned char>(tar[i]);
  char checksum[8];
  std::snprintf(checksum, sizeof checksum, "%06o", sum);
  tar.replace(148, 7, std::string(checksum, 6) + '\0');
  tar.replace(512, body.size(), body);
  WriteGzipFile(Path("work/notes.tar.gz"), tar);
  std::string packed = ReadFile(Path("work/notes.tar.gz"));
  static const char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string base64;
  for (size_t i = 0; i < packed.size(); i += 3) {
    uint32_t v = static_cast<unsigned char>(packed[i]) << 16;
    if (i + 1 < packed.size()) v |= static_cast<unsigned char>(packed[i + 1]) << 8;
    if (i + 2 < packed.size()) v |= static_cast<unsigned char>(packed[i + 2]);
    base64 += kDigits[v >> 18 & 63];
    base64 += kDigits[v >> 12 & 63];
    base64 += i + 1 < packed.size() ? kDigits[v >> 6 & 63] : '=';
    base64 += i + 2 < packed.size() ? kDigits[v & 63] : '=';
  }
  WriteFile(Path("docs/inbox.mbox"),
            "From ada@example.org Mon Jan  1 00:00:00 2024\n"
            "From: Ada Lovelace <ada@example.org>\nTo: charles@example.org\n"
            "Subject: Engine plans\nMIME-Version: 1.0\n"
            "Content-Type: multipart/mixed; boundary=b\n\n"
            "--b\nContent-Type: text/plain\n\nmailbodyword\n"
            "--b\nContent-Type: application/gzip\n"
            "Content-Disposition: attachment; filename=notes.tar.gz\n"
            "Content-Transfer-Encoding: base64\n\n" + base64 + "\n--b--\n");
  CreateIndex("Mail", {"--location", Path("docs")});
  for (const char* request : {"lovelace", "\"engine plans\"", "mailbodyword", "tarmemberword"}) {
    IdxRun run = RunIdx({"search", request});
    EXPECT_EQ(run.status, 0) << request << run.err;
    EXPECT_EQ(FoundNameSet(run.out), std::set<std::string>{"inbox.mbox"}) << request;
  }
}

}  // namespace
}  // namespace e2e
