// Stored texts decode in both of their forms, and damaged ones are refused.
#include "text_codec.h"

#include <gtest/gtest.h>

namespace dtss {
namespace {

TEST(TextCodecTest, BothFormsDecodeWhateverTheIndexVersion) {
  // Only 97 different words follow the two control bytes, so the text repeats enough for both
  // forms to shrink it below a quarter.
  std::string text = "\x01\x02";
  for (int i = 0; i < 2000; ++i) text += "word" + std::to_string(i % 97) + " ";
  for (const std::string& t : {text, std::string()}) {
    for (TextForm form : {TextForm::kZlib, TextForm::kZstd}) {
      TextPacker packer(form);
      std::string packed, back;
      ASSERT_TRUE(packer.Pack(t, &packed));
      // The 32 spare bytes are for the empty text, whose packed form still carries a length or a
      // frame header.
      EXPECT_LT(packed.size(), t.size() / 4 + 32);
      ASSERT_TRUE(UnpackText(packed.data(), packed.size(), &back));
      EXPECT_EQ(back, t);
    }
  }
  EXPECT_EQ(WordStreamForm(1), TextForm::kZlib);
  EXPECT_EQ(WordStreamForm(2), TextForm::kZlib);
  EXPECT_EQ(WordStreamForm(3), TextForm::kZlib);
  EXPECT_EQ(WordStreamForm(4), TextForm::kZstd);
}

TEST(TextCodecTest, DamagedTextsAreRefused) {
  std::string text(5000, 'a');
  std::string zlib, zstd;
  ASSERT_TRUE(TextPacker(TextForm::kZlib).Pack(text, &zlib));
  ASSERT_TRUE(TextPacker(TextForm::kZstd).Pack(text, &zstd));
  std::string zlibLong = zlib;
  // 5000 is 0x1388; with its low byte 0x88 turned to 1 the claim is 0x1301, or 4865, less room
  // than the stream needs.
  zlibLong[0] = 1;  // claims another length
  std::string zlibHuge = zlib;
  // The claim becomes 0x7F001388, about two billion, which is refused before any memory is set
  // aside.
  zlibHuge[3] = 0x7F;  // claims more than any stored text
  std::string zstdBody = zstd;
  // The frame ends in a four-byte checksum, so the sixth byte from the end lies before it.
  zstdBody[zstdBody.size() - 6] ^= 0x55;
  struct Case {
    const char* what;
    std::string data;
  } cases[] = {
      {"empty", ""},
      {"zlib length only", zlib.substr(0, 4)},
      {"zlib cut short", zlib.substr(0, zlib.size() - 3)},
      {"zlib length wrong", zlibLong},
      {"zlib length too large", zlibHuge},
      {"zstd magic only", zstd.substr(0, 4)},
      {"zstd cut short", zstd.substr(0, zstd.size() - 3)},
      {"zstd body garbled", zstdBody},
  };
  for (const Case& c : cases) {
    std::string out;
    EXPECT_FALSE(UnpackText(c.data.data(), c.data.size(), &out)) << c.what;
  }
}

}  // namespace
}  // namespace dtss
