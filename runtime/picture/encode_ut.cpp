// The encoders' files read back by the project's own decoders.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "decode.h"
#include "encode.h"

namespace zanvo {
namespace {

// Stripes of saturated colours one pixel wide beside flat areas: what subsampled chroma
// or a low quality smears.
std::vector<uint8_t> Captionlike(int width, int height) {
  std::vector<uint8_t> bgra(static_cast<size_t>(width) * height * 4);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint8_t* p = &bgra[(static_cast<size_t>(y) * width + x) * 4];
      bool text = y >= height / 3 && y < 2 * height / 3 && x % 4 < 2;
      p[0] = text ? 0 : 240;                            // blue
      p[1] = text ? 0 : static_cast<uint8_t>(x * 3);    // green
      p[2] = text ? 255 : static_cast<uint8_t>(y * 2);  // red
      p[3] = static_cast<uint8_t>(x % 7 ? 255 : 0);     // alpha is not stored
    }
  return bgra;
}

int LargestDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  int most = 0;
  for (size_t i = 0; i < a.size(); ++i)
    if (i % 4 != 3) most = std::max(most, std::abs(a[i] - b[i]));
  return most;
}

// Where the frame header starts (its marker), or the file's size without one.
size_t FrameHeader(const std::vector<uint8_t>& jpeg) {
  for (size_t i = 2; i + 9 < jpeg.size(); ++i)
    if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC1 || jpeg[i + 1] == 0xC2)) return i;
  return jpeg.size();
}

// The sampling factors of each component in the frame header.
std::vector<int> SamplingFactors(const std::vector<uint8_t>& jpeg) {
  const size_t i = FrameHeader(jpeg);
  if (i == jpeg.size()) return {};
  int components = jpeg[i + 9];
  std::vector<int> factors;
  for (int c = 0; c < components && i + 11 + 3 * c < jpeg.size(); ++c) factors.push_back(jpeg[i + 11 + 3 * c]);
  return factors;
}

// Width and height as the frame header states them; (0, 0) without one.
std::pair<int, int> FrameSize(const std::vector<uint8_t>& jpeg) {
  const size_t i = FrameHeader(jpeg);
  if (i == jpeg.size()) return {0, 0};
  return {jpeg[i + 7] << 8 | jpeg[i + 8], jpeg[i + 5] << 8 | jpeg[i + 6]};
}

TEST(EncodeJpeg, DecodesToThePixelsWithFullColourResolution) {
  struct Case {
    int width, height;
  };
  for (Case c : {Case{250, 250}, Case{7, 3}, Case{1, 1}, Case{33, 17}}) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
    std::vector<uint8_t> pixels = Captionlike(c.width, c.height);
    std::vector<uint8_t> jpeg = EncodeJpeg({pixels.data(), c.width, c.height});
    ASSERT_GE(jpeg.size(), 4u);
    EXPECT_EQ(0xFF, jpeg[0]);
    EXPECT_EQ(0xD8, jpeg[1]);
    EXPECT_EQ(0xFF, jpeg[jpeg.size() - 2]);
    EXPECT_EQ(0xD9, jpeg[jpeg.size() - 1]);
    EXPECT_EQ((std::vector<int>{0x11, 0x11, 0x11}), SamplingFactors(jpeg)) << "4:4:4";
    Picture back = DecodePicture(jpeg.data(), jpeg.size());
    ASSERT_EQ(1u, back.frames.size());
    ASSERT_EQ(c.width, back.width);
    ASSERT_EQ(c.height, back.height);
    EXPECT_LE(LargestDifference(pixels, back.frames[0].pixels), 40) << "sharp edges stay close";
    EXPECT_FALSE(back.has_alpha);
  }
}

TEST(EncodeJpeg, SavedQualityKeepsFlatColoursExact) {
  // A flat area in a plain colour comes back within a step or two: what a test or a user
  // comparing the saved picture with the screen relies on.
  std::vector<uint8_t> flat(64 * 64 * 4);
  for (size_t i = 0; i < flat.size(); i += 4) flat[i] = 0xF0, flat[i + 1] = 0xF0, flat[i + 2] = 0xF0, flat[i + 3] = 255;
  std::vector<uint8_t> jpeg = EncodeJpeg({flat.data(), 64, 64});
  Picture back = DecodePicture(jpeg.data(), jpeg.size());
  ASSERT_FALSE(back.empty());
  EXPECT_LE(LargestDifference(flat, back.frames[0].pixels), 2);
  // A lower quality makes a smaller file of the same picture: the quality is applied.
  std::vector<uint8_t> pixels = Captionlike(120, 90);
  EXPECT_LT(EncodeJpeg({pixels.data(), 120, 90}, 50).size(), EncodeJpeg({pixels.data(), 120, 90}).size());
}

TEST(EncodeJpeg, NothingForSizesJpegCannotStore) {
  std::vector<uint8_t> one(4, 255);
  struct Case {
    const uint8_t* bgra;
    int width, height;
  };
  for (Case c : {Case{one.data(), 0, 1}, Case{one.data(), 1, 0}, Case{one.data(), -1, 1}, Case{nullptr, 1, 1},
                 Case{one.data(), 65501, 1}, Case{one.data(), 1, 65501}}) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
    EXPECT_TRUE(EncodeJpeg({c.bgra, c.width, c.height}).empty());
  }
}

TEST(EncodeJpeg, TheLargestSideJpegStoresIsWritten) {
  const std::vector<uint8_t> row(65500 * 4, 200);
  for (std::pair<int, int> size : {std::pair{65500, 1}, std::pair{1, 65500}}) {
    SCOPED_TRACE(testing::Message() << size.first << "x" << size.second);
    const std::vector<uint8_t> jpeg = EncodeJpeg({row.data(), size.first, size.second});
    EXPECT_EQ(size, FrameSize(jpeg));
  }
}

}  // namespace
}  // namespace zanvo

namespace zanvo {
namespace {

using Encoder = std::vector<uint8_t> (*)(const PixelsView&);

const uint8_t kTrns[] = {'t', 'R', 'N', 'S'};

// Lossless formats give back every pixel; PNG keeps transparency too.
TEST(EncodeLossless, DecodesToTheSamePixels) {
  struct Case {
    const char* what;
    Encoder encode;
    PictureFormat format;
    int width, height;
    bool transparent;  // some pixels get alpha below 255
    bool keepsAlpha;
  };
  const Case cases[] = {
      {"png opaque", EncodePng, PictureFormat::kPng, 250, 250, false, false},
      {"png with transparency", EncodePng, PictureFormat::kPng, 33, 17, true, true},
      {"png one pixel", EncodePng, PictureFormat::kPng, 1, 1, false, false},
      {"bmp with row padding", EncodeBmp, PictureFormat::kBmp, 7, 3, false, false},
      {"bmp ignores alpha", EncodeBmp, PictureFormat::kBmp, 33, 17, true, false},
      {"bmp one pixel", EncodeBmp, PictureFormat::kBmp, 1, 1, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> pixels(static_cast<size_t>(c.width) * c.height * 4);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 37 + i / 4);
    for (size_t i = 3; i < pixels.size(); i += 4) pixels[i] = c.transparent && i % 3 ? static_cast<uint8_t>(i) : 255;
    std::vector<uint8_t> file = c.encode({pixels.data(), c.width, c.height});
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(c.format, RecognisePicture(file.data(), file.size()));
    if (c.format == PictureFormat::kPng) {
      // IHDR's colour type: 6 with an alpha channel, 2 without; no tRNS stands in for one.
      ASSERT_GT(file.size(), 25u);
      EXPECT_EQ(c.keepsAlpha ? 6 : 2, file[25]) << "colour type";
      EXPECT_EQ(file.end(), std::search(file.begin(), file.end(), kTrns, kTrns + 4));
    }
    Picture back = DecodePicture(file.data(), file.size());
    ASSERT_EQ(1u, back.frames.size());
    ASSERT_EQ(c.width, back.width);
    ASSERT_EQ(c.height, back.height);
    const std::vector<uint8_t>& got = back.frames[0].pixels;
    int colourDiffs = 0, alphaDiffs = 0;
    for (size_t i = 0; i < pixels.size(); ++i) {
      if (i % 4 != 3)
        colourDiffs += got[i] != pixels[i];
      else
        alphaDiffs += got[i] != (c.keepsAlpha ? pixels[i] : 255);
    }
    EXPECT_EQ(0, colourDiffs);
    EXPECT_EQ(0, alphaDiffs);
  }
}

TEST(EncodeLossless, NothingForSizesOutOfRange) {
  std::vector<uint8_t> one(4, 255);
  for (Encoder encode : {EncodePng, EncodeBmp}) {
    EXPECT_TRUE(encode({one.data(), 0, 1}).empty());
    EXPECT_TRUE(encode({one.data(), 1, -1}).empty());
    EXPECT_TRUE(encode({nullptr, 1, 1}).empty());
    EXPECT_TRUE(encode({one.data(), kMaxEncodeSide + 1, 1}).empty());
  }
}

TEST(EncodeLossless, TheLargestSideIsWrittenAndReadsBack) {
  const std::vector<uint8_t> row(static_cast<size_t>(kMaxEncodeSide) * 4, 200);
  for (Encoder encode : {EncodePng, EncodeBmp})
    for (std::pair<int, int> size : {std::pair{kMaxEncodeSide, 1}, std::pair{1, kMaxEncodeSide}}) {
      SCOPED_TRACE(testing::Message() << (encode == EncodePng ? "png " : "bmp ") << size.first << "x" << size.second);
      const std::vector<uint8_t> file = encode({row.data(), size.first, size.second});
      ASSERT_FALSE(file.empty());
      const Picture back = DecodePicture(file.data(), file.size());
      EXPECT_EQ(size, std::pair(back.width, back.height));
    }
}

}  // namespace
}  // namespace zanvo
