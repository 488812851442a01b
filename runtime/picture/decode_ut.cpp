#include <gtest/gtest.h>

#include "decode_ut.h"

namespace zanvo {
namespace {

using namespace picture_test;

ByteVec Text(const std::string& s) { return ByteVec(s.begin(), s.end()); }

// ---------------------------------------------------------------- recognition

TEST(RecognisePicture, LeadingBytesOnly) {
  struct Case {
    std::string bytes;
    PictureFormat format;
  } cases[] = {
      {"", PictureFormat::kNone},
      {"BM\x10\0\0", PictureFormat::kNone},  // 5 bytes
      {std::string("GIF89a\x01", 7), PictureFormat::kNone},
      {std::string("GIF89a\x01\0", 8), PictureFormat::kGif},
      {std::string("GIF87a\x01\0", 8), PictureFormat::kGif},
      {std::string("GIF88a\x01\0", 8), PictureFormat::kNone},
      {std::string("BM\0\0\0\0\0\0", 8), PictureFormat::kBmp},
      {std::string("\xFF\xD8\xFF\xE0\0\0\0\0", 8), PictureFormat::kJpeg},
      {std::string("\x89PNG\r\n\x1A\n", 8), PictureFormat::kPng},
      {std::string("\0\0\1\0\1\0\x20\x20", 8), PictureFormat::kIco},
      {std::string("\0\0\1\0\0\0\x20\x20", 8), PictureFormat::kNone},  // no image
      {std::string("\0\0\2\0\2\0\x20\x20", 8), PictureFormat::kCur},
      {std::string("\0\0\3\0\1\0\x20\x20", 8), PictureFormat::kNone},
      {std::string("\x0A\x05\x01\x08\0\0\0\0", 8), PictureFormat::kPcx8},
      {std::string("\x0A\x00\x01\x08\0\0\0\0", 8), PictureFormat::kPcx8},
      {std::string("\x0A\x06\x01\x08\0\0\0\0", 8), PictureFormat::kNone},
      {std::string("\x0A\x05\x00\x08\0\0\0\0", 8), PictureFormat::kNone},
      {std::string("\x0A\x03\x01\x01\0\0\0\0", 8), PictureFormat::kPcxMono},
      {std::string("\x0A\x05\x01\x01\0\0\0\0", 8), PictureFormat::kNone},
      {std::string("\x0A\x03\x01\x04\0\0\0\0", 8), PictureFormat::kNone},
      {"This is a text file, not a picture.\r\n", PictureFormat::kNone},
  };
  for (const Case& c : cases) {
    const auto* p = reinterpret_cast<const uint8_t*>(c.bytes.data());
    EXPECT_EQ(RecognisePicture(p, c.bytes.size()), c.format) << testing::PrintToString(c.bytes);
    if (c.format == PictureFormat::kNone) {
      EXPECT_TRUE(DecodePicture(p, c.bytes.size()).empty()) << testing::PrintToString(c.bytes);
    }
  }
  EXPECT_TRUE(DecodePicture(nullptr, 100).empty());
  EXPECT_TRUE(DecodePicture(Bytes()).empty());
}

TEST(DecodePicture, FormatComesFromBytesNotFromAnythingElse) {
  // The same pixels through every lossless format: the leading bytes pick the decoder.
  const Indexed img = fixtures::Pattern(6, 4, 4);
  fixtures::DibOptions bmp;
  const ByteVec files[] = {
      fixtures::MakeBmp(img, bmp),
      fixtures::MakePng(img, fixtures::PngKind::kRgb),
      fixtures::MakePcx8(img),
      fixtures::MakeGif(6, 4, img.palette, {fixtures::GifFrame{0, 0, Indexed{6, 4, img.index, {}}}}),
      fixtures::MakeIcon(1, {{6, 4, 0, fixtures::MakeIconDib(img, 24)}}),
  };
  for (const ByteVec& f : files) {
    Bytes block(f.data(), f.size());
    EXPECT_TRUE(PixelsAre(DecodePicture(block), 0, 6, 4, Opaque(img)));
  }
}

// ---------------------------------------------------------------- every format

TEST(DecodePicture, TruncatedFilesGiveNoPicture) {
  const Indexed img = fixtures::Pattern(48, 40, 16, 4);
  fixtures::DibOptions bmp;
  bmp.bpp = 8;
  struct Case {
    const char* what;
    ByteVec bytes;
  } cases[] = {
      {"BMP", fixtures::MakeBmp(img, bmp)},
      {"ICO", fixtures::MakeIcon(1, {{48, 40, 0, fixtures::MakeIconDib(img, 8)}})},
      {"CUR", fixtures::MakeIcon(2, {{48, 40, 0, fixtures::MakeIconDib(img, 24)}})},
      {"PCX", fixtures::MakePcx8(img)},
      {"PCX black and white", fixtures::MakePcxMono(img)},
      {"PNG", fixtures::MakePng(img, fixtures::PngKind::kRgb)},
      {"PNG interlaced", fixtures::MakePng(img, fixtures::PngKind::kPalette, true)},
      {"JPEG", fixtures::MakeJpeg(img, fixtures::JpegKind::kRgb)},
      {"JPEG progressive", fixtures::MakeJpeg(img, fixtures::JpegKind::kProgressive)},
      {"GIF", fixtures::MakeGif(48, 40, img.palette, {fixtures::GifFrame{0, 0, Indexed{48, 40, img.index, {}}}})},
  };
  for (const Case& c : cases) {
    ASSERT_FALSE(Decode(c.bytes).empty()) << c.what;
    for (size_t keep : {size_t{8}, size_t{40}, c.bytes.size() / 3, c.bytes.size() * 2 / 3})
      EXPECT_TRUE(Decode(Cut(c.bytes, keep)).empty()) << c.what << " cut to " << keep;
  }
}

TEST(DecodePicture, OversizeDimensionsGiveNoPicture) {
  const Indexed img = fixtures::Pattern(8, 8, 4);
  const ByteVec png = fixtures::MakePng(img, fixtures::PngKind::kRgb);
  const ByteVec jpeg = fixtures::MakeJpeg(img, fixtures::JpegKind::kRgb);
  ByteVec gif = fixtures::MakeGif(8, 8, kGifColours, {fixtures::GifFrame{0, 0, Solid(8, 8, 1)}});
  ByteVec gif_huge = gif;
  gif_huge[6] = gif_huge[7] = gif_huge[8] = gif_huge[9] = 0xFF;  // 65535 x 65535 screen
  ByteVec icon = fixtures::MakeIcon(1, {{8, 8, 0, fixtures::MakeIconDib(img, 24)}});
  const size_t dib = 6 + 16;
  ByteVec pcx = fixtures::MakePcx8(img);
  pcx[8] = pcx[9] = pcx[10] = pcx[11] = 0xFF;  // 65536 x 65536
  struct Case {
    const char* what;
    ByteVec bytes;
  } cases[] = {
      {"PNG 9000 x 9000", PngWithSize(png, 9000, 9000)},
      {"PNG 40000 x 1", PngWithSize(png, 40000, 1)},
      {"PNG 2^31 x 1", PngWithSize(png, 0x80000000u, 1)},
      {"JPEG 9000 x 9000", JpegWithSize(jpeg, 9000, 9000)},
      {"JPEG 65000 x 8", JpegWithSize(jpeg, 65000, 8)},
      {"GIF screen 65535 x 65535", gif_huge},
      {"ICO image 40000 wide", Patch32(icon, dib + 4, 40000)},
      {"ICO image 9000 x 9000", Patch32(Patch32(icon, dib + 4, 9000), dib + 8, 18000)},
      {"PCX 65536 x 65536", pcx},
  };
  for (const Case& c : cases) EXPECT_TRUE(Decode(c.bytes).empty()) << c.what;
  // The same files at their own size are fine, so the size is what was refused.
  EXPECT_FALSE(Decode(PngWithSize(png, 8, 8)).empty());
  EXPECT_FALSE(Decode(JpegWithSize(jpeg, 8, 8)).empty());
}

TEST(DecodePicture, TextAndJunkBehindASignature) {
  const std::string text = "Hello, this is plain text.\nIt only looks like data.\n";
  EXPECT_TRUE(Decode(Text(text)).empty());
  const char* signatures[] = {"BM", "\xFF\xD8", "\x89PNG", "GIF89a", "\x0A\x05\x01\x08"};
  for (const char* s : signatures) {
    ByteVec v = Text(s);
    uint32_t x = 12345;
    for (int i = 0; i < 2000; ++i) v.push_back(static_cast<uint8_t>((x = x * 1103515245 + 12345) >> 16));
    EXPECT_TRUE(Decode(v).empty()) << testing::PrintToString(std::string(s));
  }
  ByteVec icon = {0, 0, 1, 0, 1, 0};
  icon.insert(icon.end(), text.begin(), text.end());
  EXPECT_TRUE(Decode(icon).empty());
}

}  // namespace
}  // namespace zanvo
