/*
 * Checks the DIB-to-BMP conversion against files the fixtures build. Each fixture BMP has its
 * 14-byte file header stripped and is then converted back. The result must match the fixture in
 * size and file header, and the decoder must read it at its width. A null pointer, bytes too short
 * or bytes that start with no accepted header size give an empty string.
 */
#include "dib_file.h"

#include <gtest/gtest.h>

#include "decode.h"
#include "decode_fixtures.h"

namespace zanvo {
namespace {

using fixtures::ByteVec;

// The DIB inside a BMP file the fixtures write: everything after the file header.
ByteVec DibOf(const ByteVec& bmp) { return ByteVec(bmp.begin() + 14, bmp.end()); }

TEST(DibFile, ClipboardDibsBecomeFilesTheDecoderReads) {
  const fixtures::Indexed image = fixtures::Pattern(7, 5, 16, 1);
  const struct {
    fixtures::DibOptions options;
  } cases[] = {{{24}},
               {{8}},
               {{4, false, 12}},
               {{32, true, 40, 3}},
               {{32, false, 108, 3}},
               {{32, false, 124}},
               {{8, false, 40, 0, 5}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.options.bpp) + " bits, header " + std::to_string(c.options.header_size));
    const ByteVec bmp = fixtures::MakeBmp(image, c.options);
    const ByteVec dib = DibOf(bmp);
    const std::string file = BmpFileFromDib(dib.data(), dib.size());
    // A matching size and file header mean that the pixel offset derived from the DIB's header and
    // table equals the one the fixture wrote.
    ASSERT_EQ(file.size(), bmp.size());
    EXPECT_EQ(std::string(bmp.begin(), bmp.begin() + 14), file.substr(0, 14)) << "the same file header";
    const Picture p = DecodePicture(reinterpret_cast<const uint8_t*>(file.data()), file.size());
    EXPECT_EQ(p.width, 7);
  }
}

TEST(DibFile, NoDibNoFile) {
  const ByteVec bmp = fixtures::MakeBmp(fixtures::Pattern(4, 4, 256, 1), {8});
  const ByteVec dib = DibOf(bmp);
  EXPECT_TRUE(BmpFileFromDib(nullptr, 100).empty());
  EXPECT_TRUE(BmpFileFromDib(dib.data(), 15).empty());
  // An 8-bit info header with no colour count needs 40 + 1024 bytes before the pixels, so one byte
  // fewer is refused.
  EXPECT_TRUE(BmpFileFromDib(dib.data(), 40 + 1024 - 1).empty()) << "colour table cut off";
  ByteVec odd = dib;
  odd[0] = 41;
  EXPECT_TRUE(BmpFileFromDib(odd.data(), odd.size()).empty());
  const uint8_t png[] = {0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  EXPECT_TRUE(BmpFileFromDib(png, sizeof png).empty());
}

}  // namespace
}  // namespace zanvo
