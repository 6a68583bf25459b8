// idx search finds the words of texts in other character sets, of
// decomposed accents and of compressed manual pages.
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
  } cases[] = {
      {"\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0", {"koi8r.txt"}},  // Москва
      {"\xE6\x9D\xB1\xE4\xBA\xAC", {"sjis.txt"}},                           // 東京
      {"caf\xC3\xA9", {"decomposed.txt"}},
      {"\"turn widgets into gadgets\"", {"frob.1.gz"}},
      {"fBwidgets OR TH", {}},
  };
  for (const Case& c : cases) {
    IdxRun run = RunIdx({"search", c.request});
    EXPECT_EQ(run.status, c.found.empty() ? 1 : 0) << c.request << run.err;
    EXPECT_EQ(FoundNameSet(run.out), c.found) << c.request;
  }
}

}  // namespace
}  // namespace e2e
