// The text of roff documents: what is kept, what is dropped, and which
// texts are taken for roff.
#include "roff_text.h"

#include <gtest/gtest.h>

namespace dtss {
namespace {

// The comparison is exact, blanks and line ends included: in the comments case the blank before an
// inline comment stays, so that line gives "text " and a newline.
TEST(RoffTextTest, KeepsTheTextAndDropsRequestsAndEscapes) {
  struct Case {
    const char* what;
    // Literals with bytes beyond ASCII are split where the next character is a hex digit: in one
    // piece, \xA9 followed by b would be read as the single longer escape \xA9b.
    const char* roff;
    const char* text;
  } cases[] = {
      {"title and heading", ".TH LS 1 \"May 2024\"\n.SH \"SEE ALSO\"\n", "LS 1 May 2024\nSEE ALSO\n"},
      {"fonts and hyphens", "\\fBls\\fR \\-\\-all \\f(CWcode\\fP \\f[B]x\\f[]\n",
       "ls --all code x\n"},
      {"comments", ".\\\" a comment\ntext \\\" trailing\n'\\\" another\n", "text \n"},
      {"requests carry no text", ".ft B\n.sp 2\n.nr PD 0\n.ds Aq '\nword\n", "word\n"},
      {"definitions and ignored blocks",
       ".de Sp\n.if t .sp .5v\ninside\n..\n.ig\nhidden\n..\n.ig END\nhidden\n.END\nafter\n",
       "after\n"},
      {"special characters", "a\\(em b \\[u00E9] \\(co \\*(lqq\\*(rq \\(zz c\n",
       "a\xE2\x80\x94 b \xC3\xA9 \xC2\xA9 \xE2\x80\x9Cq\xE2\x80\x9D   c\n"},
      {"sizes, motions and widths", "\\s-1small\\s0 \\h'2n'x\\v'-1'y \\w'abc'z \\n(PDn\n",
       "small xy z n\n"},
      {"zero-width and joins", "co\\&de a\\%b line\\c\nnext\n", "code ab linenext\n"},
      {"tag of an indented paragraph", ".IP \\(bu 4\nitem\n.TP 8\n.B tag\n",
       "\xE2\x80\xA2\nitem\ntag\n"},
      {"table", ".TS\nbox;\nl l.\nname\tvalue\nT{\nlong\nT}\n_\n.TE\n",
       "name value\n \nlong\n \n"},
      {"mdoc", ".Dd May 1\n.Nm grep\n.Nd find\n.Op Fl i Ar file\n.Bl -tag -width Ds\n.It Nm\n",
       "May 1\ngrep\nfind\ni file\ngrep\n"},
      {"unterminated escapes", "x\\f\ny\\s\nz\\h\nw\\", "x\ny\nz\nw"},
      {"a bare .Nm repeats a short page name",
       ".Nm aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\n.Nm\n",
       "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\naaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\n"},
      // A name or delimiter beyond ASCII is taken whole, never a piece of it.
      {"escapes of characters beyond ASCII",
       "a\\f\xC3\xA9" "b \\(\xC3\xA9\xC3\xA9" "c \\h\xC3\xA9" "2n\xC3\xA9" "d \\C\xC3\xA9" "em\xC3\xA9 \\V\xC2\x9D" "e\n",
       "ab  c d \xE2\x80\x94 e\n"},
  };
  for (const Case& c : cases) {
    // A mismatch does not end the loop, and the cases share this one check, so the label tells
    // which of them failed.
    EXPECT_EQ(RoffText(c.roff, nullptr), c.text) << c.what;
  }
}

TEST(RoffTextTest, RepeatsOfThePageNameStayWithinTheDocumentsSize) {
  std::string roff = ".Nm " + std::string(1000, 'n') + "\n";
  for (int i = 0; i < 10000; ++i) roff += i % 2 == 0 ? ".Nm\n" : ".It Nm Nm Nm\n";
  std::string text = RoffText(roff, nullptr);
  // The input is 86,005 bytes: 1,005 for the naming line, then 5,000 lines of 4 bytes and 5,000 of
  // 13. The text may thus reach 258,015 bytes, while the full name at every bare Nm would take
  // some 20 million.
  EXPECT_LE(text.size(), 3 * roff.size());
  // Dropping repeats outright would pass the check above, so a short name must still come back, in
  // .It lines too.
  EXPECT_EQ(RoffText(".Nm grep\n.Nm\n.It Nm Fl v\n", nullptr), "grep\ngrep\ngrep v\n");
}

// A .TH, .Dd or comment line settles it whatever the name, even after blank lines. A .SH line
// counts only with a name like grep.1 or openssl.1ssl, and such a name alone does not make plain
// or empty text roff.
TEST(RoffTextTest, TellsRoffByItsOpeningOrAManualPageName) {
  struct Case {
    const char* text;
    const char* name;
    bool roff;
  } cases[] = {
      {".TH LS 1\n", "anything", true},
      {"\n\n.\\\" comment\n", "x.txt", true},
      {"'\\\" t\n.TH X 1\n", "x", true},
      {".Dd May 1, 2024\n", "x", true},
      {".SH NAME\n", "grep.1", true},
      {".SH NAME\n", "openssl.1ssl", true},
      {".SH NAME\n", "notes.txt", false},
      {"plain text\n", "grep.1", false},
      {".5 percent\n", "notes", false},
      {"", "grep.1", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LooksLikeRoff(c.text, c.name), c.roff) << c.text << " " << c.name;
  }
}

}  // namespace
}  // namespace dtss
