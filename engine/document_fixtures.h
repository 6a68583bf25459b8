// Small documents written by the tests themselves: PDFs (plain, encrypted
// with an owner password only, locked by a user password), zip files, and
// the office and e-book packages that are zip files of XML. Test support;
// header only.
#ifndef ENGINE_DOCUMENT_FIXTURES_H_
#define ENGINE_DOCUMENT_FIXTURES_H_

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace dtss_test {

// --- MD5 and RC4, for the standard PDF security handler (revision 2) ---

inline std::string Md5(const std::string& message) {
  static const uint32_t k[64] = {
      0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613,
      0xfd469501, 0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193,
      0xa679438e, 0x49b40821, 0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d,
      0x02441453, 0xd8a1e681, 0xe7d3fbc8, 0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed,
      0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a, 0xfffa3942, 0x8771f681, 0x6d9d6122,
      0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70, 0x289b7ec6, 0xeaa127fa,
      0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665, 0xf4292244,
      0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
      0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb,
      0xeb86d391};
  static const int r[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                            5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                            4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                            6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};
  // Running state, carried from one 64-byte block to the next; what it holds after the last block
  // is the digest.
  uint32_t h[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
  std::string m = message;
  uint64_t bits = static_cast<uint64_t>(message.size()) * 8;
  // Padding brings the size to 56 modulo 64, leaving room for the 8 length bytes: 3 message bytes
  // take the 0x80 byte and 52 zeros, and the length ends the block at 64. A 56-byte message has no
  // room left and grows to 128.
  m.push_back(static_cast<char>(0x80));
  while (m.size() % 64 != 56) m.push_back('\0');
  for (int i = 0; i < 8; ++i) m.push_back(static_cast<char>(bits >> (8 * i)));
  for (size_t block = 0; block < m.size(); block += 64) {
    uint32_t w[16];
    for (int i = 0; i < 16; ++i) {
      const auto* p = reinterpret_cast<const unsigned char*>(m.data() + block + 4 * i);
      w[i] = p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
    }
    uint32_t a = h[0], b = h[1], c = h[2], d = h[3];
    for (int i = 0; i < 64; ++i) {
      uint32_t f;
      int g;
      if (i < 16) {
        f = (b & c) | (~b & d);
        g = i;
      } else if (i < 32) {
        f = (d & b) | (~d & c);
        g = (5 * i + 1) % 16;
      } else if (i < 48) {
        f = b ^ c ^ d;
        g = (3 * i + 5) % 16;
      } else {
        f = c ^ (b | ~d);
        g = (7 * i) % 16;
      }
      uint32_t t = d;
      d = c;
      c = b;
      uint32_t x = a + f + k[i] + w[g];
      // Rotates x left by r[i]. The table's amounts lie between 4 and 23, so neither shift reaches
      // 32, which would be undefined.
      b = b + (x << r[i] | x >> (32 - r[i]));
      a = t;
    }
    h[0] += a;
    h[1] += b;
    h[2] += c;
    h[3] += d;
  }
  std::string digest;
  // Low byte of each word first, giving 16 raw bytes, not hex text; MakePdf cuts its keys from the
  // front.
  for (uint32_t v : h) {
    for (int i = 0; i < 4; ++i) digest.push_back(static_cast<char>(v >> (8 * i)));
  }
  return digest;
}

// Encrypts and decrypts alike, since the data is XORed with a key stream that starts afresh on
// each call. The key must not be empty, as its size is a divisor. The output is as long as the
// data.
inline std::string Rc4(const std::string& key, const std::string& data) {
  unsigned char s[256];
  for (int i = 0; i < 256; ++i) s[i] = static_cast<unsigned char>(i);
  for (int i = 0, j = 0; i < 256; ++i) {
    j = (j + s[i] + static_cast<unsigned char>(key[i % key.size()])) & 0xFF;
    std::swap(s[i], s[j]);
  }
  std::string out = data;
  for (size_t n = 0, i = 0, j = 0; n < out.size(); ++n) {
    i = (i + 1) & 0xFF;
    j = (j + s[i]) & 0xFF;
    std::swap(s[i], s[j]);
    out[n] = static_cast<char>(out[n] ^ s[(s[i] + s[j]) & 0xFF]);
  }
  return out;
}

// Writes a PDF hexadecimal string: bytes 0A and FF become 0AFF between angle brackets. The loop
// variable is unsigned because a negative char would print as eight digits and be cut short by the
// buffer.
inline std::string Hex(const std::string& bytes) {
  std::string out = "<";
  char two[3];
  for (unsigned char c : bytes) {
    std::snprintf(two, sizeof two, "%02X", c);
    out += two;
  }
  return out + ">";
}

// --- PDF ---

enum class PdfLock { kNone, kOwnerPassword, kUserPassword };

struct PdfDocument {
  std::string title, author;
  std::vector<std::vector<std::string>> pages;  // lines of text per page
  PdfLock lock = PdfLock::kNone;
};

// A literal PDF string ends at its closing parenthesis, so parentheses and backslashes get a
// backslash: a(b becomes (a\(b). Line ends and high bytes pass through as they are.
inline std::string PdfString(const std::string& text) {
  std::string out = "(";
  for (char c : text) {
    if (c == '(' || c == ')' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  return out + ")";
}

// A PDF of one Helvetica text object per page, lines top to bottom.
inline std::string MakePdf(const PdfDocument& doc) {
  static const char kPad[] =
      "\x28\xBF\x4E\x5E\x4E\x75\x8A\x41\x64\x00\x4E\x56\xFF\xFA\x01\x08"
      "\x2E\x2E\x00\xB6\xD0\x68\x3E\x80\x2F\x0C\xA9\xFE\x64\x53\x69\x7A";
  // The standard security handler's filler for short passwords; an empty password is this filler
  // alone. The length is given because the tenth byte is zero, where a plain C string would end.
  const std::string pad(kPad, 32);
  // Goes both into the file key and into the trailer's /ID; a reader that found other bytes there
  // would derive another key.
  const std::string id = "0123456789abcdef";
  const int32_t permissions = -44;  // printing and copying not allowed
  std::string key, owner, user;
  if (doc.lock != PdfLock::kNone) {
    // The /O entry: the password "owner" is filled up to 32 bytes (5 + 27) and hashed, and the
    // first 5 digest bytes, a 40-bit key, encrypt the padded empty user password.
    owner = Rc4(Md5(std::string("owner") + pad.substr(0, 27)).substr(0, 5), pad);
    std::string p;
    // Four bytes, lowest first: -44 gives D4 FF FF FF. The /P entry must carry the same number,
    // since readers hash it too.
    for (int i = 0; i < 4; ++i) p.push_back(static_cast<char>(permissions >> (8 * i)));
    // The file key for an empty user password; the handler fixes the order of the hashed parts. A
    // key that isn't empty also tells the lambdas below to encrypt.
    key = Md5(pad + owner + p + id).substr(0, 5);
    // Readers test the empty password by comparing /U with the filler encrypted under the derived
    // key. With the owner lock it matches and the file opens without a password; 32 bytes of 'u'
    // make that test fail, so the file stays locked.
    user = doc.lock == PdfLock::kOwnerPassword ? Rc4(key, pad) : std::string(32, 'u');
  }
  // Encrypts under a key of the object's own: the file key, the three low bytes of the object
  // number and two zero bytes for generation 0, hashed and cut to 10 bytes (5 + 5). The number
  // must be that of the object the data is written in, or it decrypts to garbage.
  auto sealed = [&](int object, const std::string& data) {
    if (key.empty()) return data;
    std::string salt = key;
    salt.push_back(static_cast<char>(object));
    salt.push_back(static_cast<char>(object >> 8));
    salt.push_back(static_cast<char>(object >> 16));
    salt += std::string(2, '\0');
    return Rc4(Md5(salt).substr(0, 10), data);
  };
  auto text = [&](int object, const std::string& s) {
    return key.empty() ? PdfString(s) : Hex(sealed(object, s));
  };

  int pages = static_cast<int>(doc.pages.size());
  // Numbers are settled up front so that objects can refer to others not yet written: 1 catalog, 2
  // page tree, then each page followed by its content. Two pages give pages 3 and 5, contents 4
  // and 6, font 7, info 8, encrypt 9.
  int font = 3 + 2 * pages, info = font + 1, encrypt = font + 2;
  int objects = doc.lock == PdfLock::kNone ? info : encrypt;
  std::vector<std::string> body(objects + 1);
  body[1] = "<< /Type /Catalog /Pages 2 0 R >>";
  std::string kids;
  for (int i = 0; i < pages; ++i) kids += std::to_string(3 + 2 * i) + " 0 R ";
  body[2] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>";
  for (int i = 0; i < pages; ++i) {
    int page = 3 + 2 * i, content = page + 1;
    body[page] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources "
                 "<< /Font << /F1 " + std::to_string(font) + " 0 R >> >> /Contents " +
                 std::to_string(content) + " 0 R >>";
    std::string stream = "BT /F1 12 Tf 72 720 Td 14 TL\n";
    for (const std::string& line : doc.pages[i]) stream += PdfString(line) + " Tj T*\n";
    stream += "ET\n";
    // Encryption covers the whole stream, so the strings inside are escaped but not sealed one by
    // one. It comes before /Length is written, which counts the bytes as stored.
    stream = sealed(content, stream);
    body[content] = "<< /Length " + std::to_string(stream.size()) + " >>\nstream\n" + stream +
                    "\nendstream";
  }
  body[font] = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
  body[info] = "<< /Title " + text(info, doc.title) + " /Author " + text(info, doc.author) +
               " >>";
  if (doc.lock != PdfLock::kNone) {
    body[encrypt] = "<< /Filter /Standard /V 1 /R 2 /O " + Hex(owner) + " /U " + Hex(user) +
                    " /P " + std::to_string(permissions) + " >>";
  }
  std::string pdf = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
  std::vector<size_t> offsets(objects + 1);
  for (int i = 1; i <= objects; ++i) {
    // Offsets count from the start of the file, so nothing may be inserted ahead of an object
    // afterwards. The first object starts at 15, after header lines of 9 and 6 bytes.
    offsets[i] = pdf.size();
    pdf += std::to_string(i) + " 0 obj\n" + body[i] + "\nendobj\n";
  }
  size_t xref = pdf.size();
  pdf += "xref\n0 " + std::to_string(objects + 1) + "\n0000000000 65535 f \n";
  char entry[32];
  for (int i = 1; i <= objects; ++i) {
    // Readers count on entries of exactly 20 bytes: 10 digits, space, 5 digits, space, the letter,
    // then space and line feed as a two-byte line end.
    std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offsets[i]);
    pdf += entry;
  }
  pdf += "trailer\n<< /Size " + std::to_string(objects + 1) + " /Root 1 0 R /Info " +
         std::to_string(info) + " 0 R";
  if (doc.lock != PdfLock::kNone) {
    pdf += " /Encrypt " + std::to_string(encrypt) + " 0 R /ID [" + Hex(id) + Hex(id) + "]";
  }
  pdf += " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

// --- zip ---

struct ZipMember {
  std::string name, data;
};

// Zip fields are little-endian: 0x21 in width 2 gives 21 00. Width is at most 4, as a shift by 32
// or more is undefined.
inline void PutLe(uint32_t value, int width, std::string* out) {
  for (int i = 0; i < width; ++i) out->push_back(static_cast<char>(value >> (8 * i)));
}

// A zip file of the members in order; each deflated but a member named
// "mimetype", which is stored as the packages want it.
inline std::string MakeZip(const std::vector<ZipMember>& members) {
  std::string zip, directory;
  for (const ZipMember& m : members) {
    bool store = m.name == "mimetype";
    std::string packed = m.data;
    if (!store) {
      z_stream z{};
      // The negative window size asks for raw deflate data without zlib's header and checksum,
      // which zip files leave out.
      deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
      // Room for the worst case, so that a single deflate call with Z_FINISH can complete; the
      // excess is cut off by total_out.
      packed.resize(deflateBound(&z, m.data.size()));
      z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(m.data.data()));
      z.avail_in = static_cast<uInt>(m.data.size());
      z.next_out = reinterpret_cast<Bytef*>(&packed[0]);
      z.avail_out = static_cast<uInt>(packed.size());
      deflate(&z, Z_FINISH);
      packed.resize(z.total_out);
      deflateEnd(&z);
    }
    // Taken over the data before compression, as readers check what they have unpacked.
    uint32_t crc = static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(m.data.data()), static_cast<uInt>(m.data.size())));
    // These 26 bytes stand both in the member's local header and in its directory entry; one
    // writer keeps the two in agreement.
    auto common = [&](std::string* out) {
      PutLe(20, 2, out);              // version needed
      PutLe(0, 2, out);               // flags
      PutLe(store ? 0 : 8, 2, out);   // method
      PutLe(0, 2, out);               // time
      PutLe(0x21, 2, out);            // date: 1980-01-01
      PutLe(crc, 4, out);
      PutLe(static_cast<uint32_t>(packed.size()), 4, out);
      PutLe(static_cast<uint32_t>(m.data.size()), 4, out);
      PutLe(static_cast<uint32_t>(m.name.size()), 2, out);
      PutLe(0, 2, out);               // extra
    };
    // Taken before the local header is appended, as the directory points to that header and not to
    // the data behind it.
    uint32_t offset = static_cast<uint32_t>(zip.size());
    PutLe(0x04034b50, 4, &zip);
    common(&zip);
    zip += m.name + packed;
    PutLe(0x02014b50, 4, &directory);
    PutLe(20, 2, &directory);         // made by
    common(&directory);
    PutLe(0, 2, &directory);          // comment
    PutLe(0, 2, &directory);          // disk
    PutLe(0, 2, &directory);          // internal attributes
    PutLe(0, 4, &directory);          // external attributes
    PutLe(offset, 4, &directory);
    directory += m.name;
  }
  uint32_t at = static_cast<uint32_t>(zip.size());
  zip += directory;
  PutLe(0x06054b50, 4, &zip);
  // Both disk numbers, written as one zero of width 4. The member count then stands twice, for
  // this disk and for the whole archive.
  PutLe(0, 4, &zip);
  PutLe(static_cast<uint32_t>(members.size()), 2, &zip);
  PutLe(static_cast<uint32_t>(members.size()), 2, &zip);
  PutLe(static_cast<uint32_t>(directory.size()), 4, &zip);
  PutLe(at, 4, &zip);
  PutLe(0, 2, &zip);
  return zip;
}

// --- office documents and e-books ---

inline const char* XmlHead() { return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"; }

// Title and author go into the XML unescaped, so they must not hold an ampersand or an opening
// angle bracket. Subject and keywords are fixed words, the same in each package that uses this
// part.
inline std::string CoreProperties(const std::string& title, const std::string& author) {
  return std::string(XmlHead()) +
         "<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/"
         "metadata/core-properties\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
         "<dc:title>" + title + "</dc:title><dc:subject>subjectword</dc:subject><dc:creator>" +
         author + "</dc:creator><cp:keywords>keywordword</cp:keywords>"
         "<cp:revision>7</cp:revision></cp:coreProperties>";
}

inline ZipMember ContentTypes() {
  return {"[Content_Types].xml",
          std::string(XmlHead()) +
              "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
              "<Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>"};
}

// A word-processing document: one paragraph per text, the first split into
// runs inside a word ("para" + "graph") as editors write them.
inline std::string MakeDocx(const std::vector<std::string>& paragraphs,
                            const std::string& title = "docxtitle") {
  std::string body;
  for (size_t i = 0; i < paragraphs.size(); ++i) {
    // The text is pasted in unescaped. The first paragraph gains a word split over runs: "dear
    // docxword" becomes "dear docxword paragraph", but only for a reader that joins runs without
    // adding a space.
    body += "<w:p><w:r><w:t xml:space=\"preserve\">" + paragraphs[i] + "</w:t></w:r>";
    if (i == 0) {
      body += "<w:r><w:t xml:space=\"preserve\"> para</w:t></w:r><w:r><w:rPr/><w:t>graph"
              "</w:t></w:r>";
    }
    // A field's instruction, not shown text; a reader that took it in would make this word
    // findable.
    body += "<w:r><w:instrText>fieldcodejunk</w:instrText></w:r></w:p>";
  }
  std::string document =
      std::string(XmlHead()) +
      "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
      "<w:body>" + body + "</w:body></w:document>";
  return MakeZip({ContentTypes(),
                  {"word/document.xml", document},
                  {"word/footnotes.xml",
                   std::string(XmlHead()) + "<w:footnotes xmlns:w=\"x\"><w:footnote><w:p><w:r>"
                                            "<w:t>footnoteword</w:t></w:r></w:p></w:footnote>"
                                            "</w:footnotes>"},
                  {"docProps/core.xml", CoreProperties(title, "docxauthor")}});
}

inline std::string MakeXlsx() {
  std::string head = XmlHead();
  // Cell A1 holds 0, an index into the shared strings, so its text is sharedword; C1 carries its
  // text inline; D1 has a formula beside its stored result. The second shared string is split into
  // runs, and no cell refers to it.
  return MakeZip(
      {ContentTypes(),
       {"xl/workbook.xml", head + "<workbook><sheets><sheet name=\"sheetnameword\" sheetId=\"1\"/>"
                                  "</sheets></workbook>"},
       {"xl/sharedStrings.xml",
        head + "<sst count=\"2\"><si><t>sharedword</t></si><si><r><t>rich</t></r><r><t>text"
               "</t></r></si></sst>"},
       {"xl/worksheets/sheet1.xml",
        head + "<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c>"
               "<c r=\"B1\"><v>4217</v></c><c r=\"C1\" t=\"inlineStr\"><is><t>inlineword</t>"
               "</is></c><c r=\"D1\"><f>SUM(B1)</f><v>4217</v></c></row></sheetData></worksheet>"},
       {"docProps/core.xml", CoreProperties("xlsxtitle", "xlsxauthor")}});
}

inline std::string MakePptx() {
  std::string head = XmlHead();
  std::string ns = " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
                   "xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\"";
  return MakeZip(
      {ContentTypes(),
       {"ppt/presentation.xml", head + "<p:presentation" + ns + "/>"},
       {"ppt/slides/slide1.xml",
        head + "<p:sld" + ns + "><p:cSld><p:spTree><p:sp><p:txBody><a:p><a:r><a:t>slideword"
               "</a:t></a:r></a:p></p:txBody></p:sp></p:spTree></p:cSld></p:sld>"},
       {"ppt/notesSlides/notesSlide1.xml",
        head + "<p:notes" + ns + "><p:cSld><p:spTree><p:sp><p:txBody><a:p><a:r><a:t>noteword"
               "</a:t></a:r></a:p></p:txBody></p:sp></p:spTree></p:cSld></p:notes>"},
       {"docProps/core.xml", CoreProperties("pptxtitle", "pptxauthor")}});
}

// An OpenDocument package of `kind` ("text", "spreadsheet", "presentation")
// whose body is `body` (inside office:body).
inline std::string MakeOpenDocument(const std::string& kind, const std::string& body) {
  std::string head = XmlHead();
  std::string ns = " xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                   "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
                   "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
                   "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
                   "xmlns:presentation=\"urn:oasis:names:tc:opendocument:xmlns:presentation:1.0\" "
                   "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
                   "xmlns:meta=\"urn:oasis:names:tc:opendocument:xmlns:meta:1.0\"";
  // The mimetype member comes first and MakeZip stores it uncompressed, so its text can be read
  // near the start of the file. The title is the kind with "title" added, as in "texttitle".
  return MakeZip(
      {{"mimetype", "application/vnd.oasis.opendocument." + kind},
       {"content.xml", head + "<office:document-content" + ns +
                           "><office:automatic-styles><style>stylejunk</style>"
                           "</office:automatic-styles><office:body>" + body +
                           "</office:body></office:document-content>"},
       {"meta.xml", head + "<office:document-meta" + ns + "><office:meta><dc:title>" + kind +
                        "title</dc:title><meta:initial-creator>odfauthor</meta:initial-creator>"
                        "<meta:keyword>odfkeyword</meta:keyword><meta:generator>generatorjunk"
                        "</meta:generator></office:meta></office:document-meta>"},
       {"styles.xml", head + "<office:document-styles" + ns + ">stylesjunk"
                                                              "</office:document-styles>"}});
}

inline std::string MakeEpub(const std::vector<std::string>& chapters) {
  std::string head = XmlHead();
  // The book file has metadata but no manifest or spine, so the chapters are told by their member
  // names alone.
  std::vector<ZipMember> members = {
      {"mimetype", "application/epub+zip"},
      {"META-INF/container.xml",
       head + "<container><rootfiles><rootfile full-path=\"OEBPS/book.opf\"/></rootfiles>"
              "</container>"},
      {"OEBPS/book.opf",
       head + "<package xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><metadata><dc:title>"
              "epubtitle</dc:title><dc:creator>epubauthor</dc:creator></metadata></package>"}};
  for (size_t i = 0; i < chapters.size(); ++i) {
    members.push_back({"OEBPS/chapter" + std::to_string(i + 1) + ".xhtml",
                       head + "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>t</title>"
                              "<style>p{stylejunk:1}</style></head><body><p>" + chapters[i] +
                              "</p></body></html>"});
  }
  // The length is explicit because the bytes include zeros, at which a plain C string would end.
  members.push_back({"OEBPS/cover.png", std::string("\x89PNG\r\n\x1a\n\0\0pngjunk", 18)});
  return MakeZip(members);
}

}  // namespace dtss_test

#endif  // ENGINE_DOCUMENT_FIXTURES_H_
