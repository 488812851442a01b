#include <gtest/gtest.h>

#include "decode_ut.h"

namespace zanvo {
namespace {

using namespace picture_test;

// ---------------------------------------------------------------- placing in a box

// Mean difference per channel, and the largest, between two placed pictures of one size.
testing::AssertionResult LooksTheSame(const PlacedPicture& fast, const PlacedPicture& whole, double mean_limit) {
  if (fast.empty() || whole.empty()) return testing::AssertionFailure() << "no picture";
  if (fast.width != whole.width || fast.height != whole.height || !(fast.placed == whole.placed))
    return testing::AssertionFailure() << fast.width << "x" << fast.height << " instead of " << whole.width << "x"
                                       << whole.height;
  double sum = 0;
  int largest = 0;
  for (size_t i = 0; i < fast.pixels.size(); ++i) {
    const int d = std::abs(fast.pixels[i] - whole.pixels[i]);
    sum += d;
    largest = std::max(largest, d);
  }
  const double mean = sum / (fast.pixels.size() / 4 * 3);
  if (mean > mean_limit) return testing::AssertionFailure() << "mean difference " << mean << ", largest " << largest;
  return testing::AssertionSuccess() << "mean difference " << mean << ", largest " << largest;
}

TEST(FitInBox, WhatTheBoxNeeds) {
  // `part` is the box's source, read only when framed; `source` the part read in any mode.
  struct Case {
    int pic_w, pic_h, box_w, box_h, mode;
    PictureRect part;
    int want_w, want_h;
    bool crop;
    PictureRect source;
  } cases[] = {
      {4000, 3000, 250, 250, 2, {}, 250, 188, false, {0, 0, 4000, 3000}},
      {4000, 3000, 250, 250, 1, {}, 250, 250, false, {0, 0, 4000, 3000}},
      {4000, 3000, 250, 250, 0, {}, 250, 250, true, {0, 0, 250, 250}},
      {100, 400, 250, 250, 1, {}, 100, 250, false, {0, 0, 100, 400}},  // no enlarging
      {100, 50, 250, 250, 0, {}, 100, 50, true, {0, 0, 100, 50}},
      {100, 50, 250, 250, 2, {}, 100, 50, false, {0, 0, 100, 50}},
      {100, 50, 0, 0, 2, {}, 0, 0, false, {0, 0, 100, 50}},
      {100, 50, 0, 10, 0, {}, 0, 10, true, {0, 0, 0, 10}},
      {4000, 3000, 250, 250, 2, {10, 10, 20, 20}, 250, 188, false, {0, 0, 4000, 3000}},  // not framed: ignored
      // Framed: the part cut to the picture, shrunk to the box, never enlarged.
      {4000, 3000, 250, 250, 3, {1000, 500, 750, 750}, 250, 250, false, {1000, 500, 750, 750}},
      {4000, 3000, 250, 250, 3, {0, 0, 4000, 3000}, 250, 250, false, {0, 0, 4000, 3000}},
      {4000, 3000, 250, 250, 3, {100, 200, 120, 90}, 120, 90, false, {100, 200, 120, 90}},
      {4000, 3000, 250, 250, 3, {100, 200, 500, 90}, 250, 90, false, {100, 200, 500, 90}},
      {4000, 3000, 250, 250, 3, {-300, -100, 700, 400}, 250, 250, false, {0, 0, 400, 300}},
      {4000, 3000, 250, 250, 3, {3900, 2950, 700, 400}, 100, 50, false, {3900, 2950, 100, 50}},
      {4000, 3000, 250, 250, 3, {1999, 1499, 1, 1}, 1, 1, false, {1999, 1499, 1, 1}},
      {4000, 3000, 250, 250, 3, {4000, 0, 10, 10}, 0, 0, false, {}},  // beside the picture
      {4000, 3000, 250, 250, 3, {-20, 5, 20, 10}, 0, 0, false, {}},
      {4000, 3000, 250, 250, 3, {5, 5, 0, 10}, 0, 0, false, {}},
      {4000, 3000, 250, 250, 3, {5, 5, -10, 10}, 0, 0, false, {}},
      {4000, 3000, 250, 250, 3, {2147483000, 5, 2147483000, 10}, 0, 0, false, {}},  // no overflow
      {4000, 3000, 0, 250, 3, {0, 0, 100, 100}, 0, 100, false, {0, 0, 100, 100}},
      {4000, 3000, 250, 250, 9, {0, 0, 100, 100}, 100, 100, false, {0, 0, 100, 100}},  // clamped to 3
  };
  for (const Case& c : cases) {
    const BoxFit f = FitInBox(c.pic_w, c.pic_h, BoxView{c.box_w, c.box_h, c.mode, 0, c.part});
    SCOPED_TRACE(testing::Message() << c.pic_w << "x" << c.pic_h << " in " << c.box_w << "x" << c.box_h << " mode "
                                    << c.mode << ", part " << c.part.left << "," << c.part.top << " " << c.part.width
                                    << "x" << c.part.height);
    EXPECT_EQ(f.width, c.want_w);
    EXPECT_EQ(f.height, c.want_h);
    EXPECT_EQ(f.crop, c.crop);
    EXPECT_EQ(f.source, c.source) << f.source.left << "," << f.source.top << " " << f.source.width << "x"
                                  << f.source.height;
    EXPECT_EQ(f.placed, PlacePicture(c.box_w, c.box_h, c.pic_w, c.pic_h, c.mode));
  }
}

TEST(PlaceFrame, ShrinkingAveragesTheAreaEachPixelCovers) {
  // 6 x 2 grey levels into 4 x 1: each output pixel covers one and a half input columns.
  const uint8_t levels[2][6] = {{0, 60, 120, 180, 240, 30}, {0, 60, 120, 180, 240, 30}};
  std::vector<uint8_t> bgra;
  for (auto& row : levels)
    for (uint8_t v : row) bgra.insert(bgra.end(), {v, v, v, 255});
  const PlacedPicture p = PlaceFrame(bgra.data(), 6, 2, false, BoxView{4, 1, 1, 0, {}});
  ASSERT_EQ(p.width, 4);
  ASSERT_EQ(p.height, 1);
  // (0 + 60 / 2) / 1.5, (60 / 2 + 120) / 1.5, (180 + 240 / 2) / 1.5, (240 / 2 + 30) / 1.5
  const int want[4] = {20, 100, 200, 100};
  for (int x = 0; x < 4; ++x) {
    EXPECT_EQ(p.pixels[x * 4], want[x]) << x;
    EXPECT_EQ(p.pixels[x * 4 + 1], p.pixels[x * 4]);
    EXPECT_EQ(p.pixels[x * 4 + 3], 255);
  }
  // Not shrunk: the pixels as they are, blended first.
  std::vector<uint8_t> clear = {10, 20, 30, 0, 10, 20, 30, 255};
  const PlacedPicture same = PlaceFrame(clear.data(), 2, 1, true, BoxView{250, 250, 2, 0x00CCBBAA, {}});
  EXPECT_EQ(same.pixels, (std::vector<uint8_t>{0xCC, 0xBB, 0xAA, 255, 10, 20, 30, 255}));
  EXPECT_TRUE(same.blended);
  EXPECT_EQ(same.placed, (PictureRect{124, 124, 2, 1}));
}

// Each output pixel straight from its definition: every input pixel blended, weighted by
// the area it shares with the output pixel, rounded to nearest.
std::vector<uint8_t> AreaAverage(const std::vector<uint8_t>& bgra, int w, int h, int out_w, int out_h,
                                 uint32_t background) {
  const int back[3] = {static_cast<int>(background >> 16 & 0xFF), static_cast<int>(background >> 8 & 0xFF),
                       static_cast<int>(background & 0xFF)};
  auto overlap = [](int64_t a0, int64_t a1, int64_t b0, int64_t b1) {
    return std::max<int64_t>(0, std::min(a1, b1) - std::max(a0, b0));
  };
  std::vector<uint8_t> out(static_cast<size_t>(out_w) * out_h * 4, 255);
  const int64_t total = int64_t{w} * h;
  for (int j = 0; j < out_h; ++j)
    for (int i = 0; i < out_w; ++i)
      for (int c = 0; c < 3; ++c) {
        int64_t sum = 0;
        for (int y = 0; y < h; ++y) {
          const int64_t wy = overlap(int64_t{y} * out_h, int64_t{y + 1} * out_h, int64_t{j} * h, int64_t{j + 1} * h);
          for (int x = 0; wy && x < w; ++x) {
            const int64_t wx = overlap(int64_t{x} * out_w, int64_t{x + 1} * out_w, int64_t{i} * w, int64_t{i + 1} * w);
            const uint8_t* p = &bgra[(static_cast<size_t>(y) * w + x) * 4];
            sum += wx * wy * ((p[c] * p[3] + back[c] * (255 - p[3]) + 127) / 255);
          }
        }
        out[(static_cast<size_t>(j) * out_w + i) * 4 + c] = static_cast<uint8_t>((sum + total / 2) / total);
      }
  return out;
}

TEST(PlaceFrame, FastAndPlainPathsGiveTheAreaAverage) {
  // Widths not a multiple of four, spans with a partial last pixel, one input column per
  // output column, shrinks by less than three (at most two pixels across an output pixel),
  // runs long enough to need wider sums, the largest picture whose sums still fit 32 bits,
  // and opaque rows (placed without blending) among the others.
  const struct {
    int w, h, out_w, out_h;
    int opaque_every;  // every n-th row wholly opaque; 1: the whole picture
  } cases[] = {{7, 5, 3, 2, 0},     {13, 3, 4, 3, 0},       {9, 9, 9, 4, 0},
               {1030, 3, 1, 1, 0},  {1001, 7, 250, 2, 0},   {255, 17, 254, 5, 0},
               {500, 6, 250, 3, 2}, {16383, 1024, 1, 1, 3}, {21, 11, 10, 5, 1}};
  uint32_t seed = 7;
  for (const auto& c : cases) {
    std::vector<uint8_t> bgra(static_cast<size_t>(c.w) * c.h * 4);
    for (size_t i = 0; i < bgra.size(); ++i) {
      seed = seed * 1664525u + 1013904223u;
      bgra[i] = static_cast<uint8_t>(seed >> 24);
      // Alpha mostly opaque or clear, as in real pictures, with every level somewhere.
      if (i % 4 == 3 && (seed >> 8) % 3) bgra[i] = (seed >> 8) % 2 ? 255 : 0;
      const size_t row = i / 4 / static_cast<size_t>(c.w);
      if (i % 4 == 3 && c.opaque_every && row % c.opaque_every == 0) bgra[i] = 255;
    }
    const BoxView box{c.out_w, c.out_h, 1, 0x00405060, {}};
    const std::vector<uint8_t> want = AreaAverage(bgra, c.w, c.h, c.out_w, c.out_h, box.background);
    for (bool sse2 : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " into " << c.out_w << "x" << c.out_h
                                      << (sse2 ? ", SSE2" : ", plain"));
      const bool was = detail::UseSse2(sse2);
      const PlacedPicture p = PlaceFrame(bgra.data(), c.w, c.h, true, box);
      detail::UseSse2(was);
      ASSERT_EQ(p.width, c.out_w);
      ASSERT_EQ(p.height, c.out_h);
      EXPECT_EQ(p.pixels, want);
      EXPECT_EQ(p.blended, c.opaque_every != 1);
    }
  }
}

// The part of a BGRA picture inside `part` (which lies within it), as a picture of its own.
std::vector<uint8_t> CutOut(const std::vector<uint8_t>& bgra, int w, const PictureRect& part) {
  std::vector<uint8_t> out;
  for (int y = part.top; y < part.top + part.height; ++y) {
    const auto row = bgra.begin() + (static_cast<std::ptrdiff_t>(y) * w + part.left) * 4;
    out.insert(out.end(), row, row + static_cast<std::ptrdiff_t>(part.width) * 4);
  }
  return out;
}

bool AnyClear(const std::vector<uint8_t>& bgra) {
  for (size_t i = 3; i < bgra.size(); i += 4)
    if (bgra[i] != 255) return true;
  return false;
}

TEST(PlaceFrame, FramedShowsThePartCutOutThenShrunk) {
  // Transparency only left of column 25 and above row 20: parts beyond are opaque
  // although the rows and columns around them are not.
  const int w = 41, h = 29;
  std::vector<uint8_t> bgra(static_cast<size_t>(w) * h * 4);
  uint32_t seed = 11;
  for (size_t i = 0; i < bgra.size(); ++i) {
    seed = seed * 1664525u + 1013904223u;
    bgra[i] = static_cast<uint8_t>(seed >> 24);
    const int x = static_cast<int>(i / 4 % w), y = static_cast<int>(i / 4 / w);
    if (i % 4 == 3 && (x >= 25 || y >= 20)) bgra[i] = 255;
  }
  const struct {
    const char* what;
    PictureRect source;
    int box_w, box_h;
    PictureRect part;  // what of the picture is shown
    int out_w, out_h;
  } cases[] = {
      {"top-left corner", {0, 0, 10, 8}, 4, 3, {0, 0, 10, 8}, 4, 3},
      {"bottom-right corner, opaque", {31, 21, 10, 8}, 7, 5, {31, 21, 10, 8}, 7, 5},
      {"middle", {13, 9, 15, 11}, 6, 4, {13, 9, 15, 11}, 6, 4},
      {"opaque columns of rows with transparency", {26, 0, 15, 19}, 6, 7, {26, 0, 15, 19}, 6, 7},
      {"opaque rows below rows with transparency", {0, 21, 24, 8}, 9, 3, {0, 21, 24, 8}, 9, 3},
      {"past the top-left", {-5, -3, 20, 12}, 10, 10, {0, 0, 15, 9}, 10, 9},
      {"past the bottom-right", {35, 25, 20, 20}, 4, 4, {35, 25, 6, 4}, 4, 4},
      {"one pixel", {20, 14, 1, 1}, 250, 250, {20, 14, 1, 1}, 1, 1},
      {"the whole picture", {0, 0, 41, 29}, 41, 29, {0, 0, 41, 29}, 41, 29},
      {"the whole picture shrunk", {0, 0, 41, 29}, 17, 13, {0, 0, 41, 29}, 17, 13},
      {"smaller than the box", {5, 5, 12, 9}, 250, 250, {5, 5, 12, 9}, 12, 9},
      {"narrower than the box", {2, 3, 30, 5}, 20, 20, {2, 3, 30, 5}, 20, 5},
      {"one column, shrunk down", {40, 0, 1, 29}, 3, 3, {40, 0, 1, 29}, 1, 3},
  };
  const uint32_t background = 0x00405060;
  for (const auto& c : cases) {
    const std::vector<uint8_t> cut = CutOut(bgra, w, c.part);
    const std::vector<uint8_t> want = AreaAverage(cut, c.part.width, c.part.height, c.out_w, c.out_h, background);
    for (bool sse2 : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.what << (sse2 ? ", SSE2" : ", plain"));
      const bool was = detail::UseSse2(sse2);
      const PlacedPicture p = PlaceFrame(bgra.data(), w, h, true, Framed(c.box_w, c.box_h, c.source, background));
      detail::UseSse2(was);
      EXPECT_EQ(p.natural_width, w);
      EXPECT_EQ(p.natural_height, h);
      EXPECT_EQ(p.placed, (PictureRect{0, 0, c.box_w, c.box_h}));
      ASSERT_EQ(p.width, c.out_w);
      ASSERT_EQ(p.height, c.out_h);
      EXPECT_EQ(p.pixels, want);
      EXPECT_EQ(p.blended, AnyClear(cut));
    }
  }
  // Nothing of the picture in the box: nothing shown.
  for (const PictureRect& away : {PictureRect{41, 0, 5, 5}, PictureRect{0, -5, 5, 5}, PictureRect{3, 3, 0, 3}}) {
    const PlacedPicture p = PlaceFrame(bgra.data(), w, h, true, Framed(250, 250, away));
    EXPECT_TRUE(p.empty());
    EXPECT_EQ(p.natural_width, w);
  }
}

TEST(PlaceFrame, RoundsJustBelowHalfDownForTheLargestNarrowSums) {
  // A mean of 254.4999999: 254, where a quotient taken from the reciprocal without its
  // correction comes out one too high (only for sums this large).
  const int w = 16777, h = 1000;
  const size_t pixels = static_cast<size_t>(w) * h, high = pixels / 2 - 1;
  std::vector<uint8_t> bgra(pixels * 4, 254);
  std::fill(bgra.begin(), bgra.begin() + static_cast<std::ptrdiff_t>(high * 4), 255);
  for (size_t i = 3; i < bgra.size(); i += 4) bgra[i] = 255;
  const PlacedPicture p = PlaceFrame(bgra.data(), w, h, false, BoxView{1, 1, 1, 0, {}});
  EXPECT_EQ(p.pixels, (std::vector<uint8_t>{254, 254, 254, 255}));
}

TEST(PlaceFrame, PicturesTooLargeForNarrowSumsShrinkTheSame) {
  // Identical rows: a picture of many shrinks exactly as one of two, whose sums are narrow.
  const int w = 4100, tall = 4100;
  std::vector<uint8_t> row(static_cast<size_t>(w) * 4);
  for (size_t i = 0; i < row.size(); ++i) row[i] = static_cast<uint8_t>(i * 37 % 251 + (i % 4 == 3 ? 5 : 0));
  std::vector<uint8_t> many, two;
  for (int y = 0; y < tall; ++y) many.insert(many.end(), row.begin(), row.end());
  for (int y = 0; y < 2; ++y) two.insert(two.end(), row.begin(), row.end());
  const BoxView box{250, 1, 1, 0x00112233, {}};
  const PlacedPicture big = PlaceFrame(many.data(), w, tall, true, box);
  const PlacedPicture small = PlaceFrame(two.data(), w, 2, true, box);
  ASSERT_EQ(big.width, 250);
  EXPECT_EQ(big.pixels, small.pixels);
}

struct NamedJpeg {
  const char* what;
  ByteVec jpeg;
};

// A photo in every kind of JPEG that libjpeg decodes by a path of its own.
std::vector<NamedJpeg> EveryJpegKind(const fixtures::TrueColour& photo) {
  using fixtures::JpegKind;
  return {
      {"colour", fixtures::MakeJpeg(photo, JpegKind::kRgb)},
      {"grey", fixtures::MakeJpeg(photo, JpegKind::kGray)},
      {"progressive", fixtures::MakeJpeg(photo, JpegKind::kProgressive)},
      {"CMYK", fixtures::MakeJpeg(photo, JpegKind::kAdobeCmyk)},
      {"colour 4:2:2", fixtures::MakeJpeg(photo, JpegKind::kRgb422)},
      {"colour 4:4:0", fixtures::MakeJpeg(photo, JpegKind::kRgb440)},
  };
}

TEST(PlaceJpeg, ShowsWhatTheWholeDecodeShows) {
  std::vector<NamedJpeg> files = EveryJpegKind(fixtures::Photo(1203, 611, false));
  files.push_back({"tall and narrow", fixtures::MakeJpeg(fixtures::Photo(97, 900, false), fixtures::JpegKind::kRgb)});
  const struct {
    int w, h, mode;
  } boxes[] = {{250, 250, 2}, {250, 250, 1}, {250, 250, 0}, {256, 256, 0}, {77, 31, 1}, {500, 700, 2}};
  for (const auto& f : files) {
    for (const auto& b : boxes) {
      SCOPED_TRACE(testing::Message() << f.what << " in " << b.w << "x" << b.h << ", mode " << b.mode);
      const PlacedPicture fast = Place(f.jpeg, b.w, b.h, b.mode), whole = PlaceWhole(f.jpeg, b.w, b.h, b.mode);
      if (b.mode == 0) {
        EXPECT_TRUE(LooksTheSame(fast, whole, 0));
        EXPECT_EQ(fast.pixels, whole.pixels) << "a cut is the whole picture's own pixels";
      } else {
        EXPECT_TRUE(LooksTheSame(fast, whole, 2));
      }
      EXPECT_EQ(fast.natural_width, f.what == std::string("tall and narrow") ? 97 : 1203);
    }
  }
}

TEST(PlaceJpeg, DamageAndCuts) {
  const ByteVec jpeg = fixtures::MakeJpeg(fixtures::Photo(320, 1200, false), fixtures::JpegKind::kRgb);
  const ByteVec cut = Cut(jpeg, jpeg.size() * 3 / 4);
  EXPECT_TRUE(Place(cut, 250, 250, 1).empty());
  EXPECT_TRUE(Place(cut, 250, 250, 2).empty());
  // Mode 0 reads only the rows it shows: a cut below them is not seen.
  EXPECT_EQ(Place(cut, 250, 250, 0).pixels, Place(jpeg, 250, 250, 0).pixels);
  EXPECT_TRUE(Place(Cut(jpeg, 400), 250, 250, 0).empty());
  EXPECT_TRUE(Place(jpeg, 0, 0, 2).empty());
  EXPECT_TRUE(Place(JpegWithSize(jpeg, 9000, 9000), 250, 250, 2).empty());
}

TEST(PlaceJpeg, FramedAtFullSizeIsTheWholeDecodesPart) {
  // Parts no larger than the box are read at full size, cut by libjpeg to their columns
  // and rows: the whole picture's own pixels, edges and colour upsampling included.
  const std::vector<NamedJpeg> files = EveryJpegKind(fixtures::Photo(1203, 611, false));
  const PictureRect parts[] = {
      {0, 0, 250, 250},       // the top-left corner
      {37, 45, 200, 150},     // between block edges
      {32, 48, 64, 32},       // on block edges
      {16, 0, 100, 100},      // one block column in
      {1100, 500, 103, 111},  // the bottom-right corner
      {1150, 580, 200, 200},  // past the bottom-right
      {-20, 300, 120, 40},    // past the left edge
      {600, 305, 1, 1},       // one pixel
      {400, 560, 300, 51},    // the last rows
      {0, 0, 1203, 611},      // the whole picture
  };
  for (const auto& f : files) {
    for (const PictureRect& part : parts) {
      SCOPED_TRACE(testing::Message() << f.what << ", part " << part.left << "," << part.top << " " << part.width << "x"
                                      << part.height);
      const BoxView box = Framed(1300, 700, part);
      const PlacedPicture fast = Place(f.jpeg, box), whole = PlaceWhole(f.jpeg, box);
      EXPECT_TRUE(LooksTheSame(fast, whole, 0));
      EXPECT_EQ(fast.pixels, whole.pixels);
      EXPECT_EQ(fast.natural_width, 1203);
      EXPECT_EQ(fast.natural_height, 611);
    }
  }
}

TEST(PlaceJpeg, FramedAndShrunkLooksLikeTheWholeDecodesPartShrunk) {
  // A part larger than the box is read at a reduced scale: within a pixel of its place,
  // and the colours close to the whole picture's.
  using fixtures::JpegKind;
  const fixtures::TrueColour photo = fixtures::Photo(1203, 611, false);
  const fixtures::TrueColour tall = fixtures::Photo(97, 900, false);
  const ByteVec colour = fixtures::MakeJpeg(photo, JpegKind::kRgb);
  const ByteVec progressive = fixtures::MakeJpeg(photo, JpegKind::kProgressive);
  const ByteVec narrow = fixtures::MakeJpeg(tall, JpegKind::kRgb);
  const struct {
    const ByteVec* jpeg;
    PictureRect part;
    int box_w, box_h;
  } cases[] = {
      {&colour, {0, 0, 1203, 611}, 300, 152},     // the whole picture
      {&colour, {400, 100, 700, 450}, 250, 161},  // a part, a quarter or so
      {&colour, {123, 77, 517, 333}, 97, 61},     // by no simple ratio
      {&colour, {900, 400, 303, 211}, 150, 105},  // the bottom-right corner
      {&colour, {-100, -50, 600, 400}, 125, 88},  // past the top-left
      {&colour, {50, 50, 300, 300}, 299, 299},    // barely shrunk
      {&colour, {601, 300, 600, 40}, 75, 5},      // a thin strip, by eight
      {&progressive, {400, 100, 700, 450}, 250, 161}, {&progressive, {123, 77, 517, 333}, 97, 61},
      {&narrow, {10, 300, 80, 500}, 20, 125},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "part " << c.part.left << "," << c.part.top << " " << c.part.width << "x"
                                    << c.part.height << " in " << c.box_w << "x" << c.box_h);
    const BoxView box = Framed(c.box_w, c.box_h, c.part);
    EXPECT_TRUE(LooksTheSame(Place(*c.jpeg, box), PlaceWhole(*c.jpeg, box), 2));
  }
}

TEST(PlaceJpeg, FramedReadsOnlyTheRowsShown) {
  const ByteVec jpeg = fixtures::MakeJpeg(fixtures::Photo(320, 1200, false), fixtures::JpegKind::kRgb);
  const ByteVec cut = Cut(jpeg, jpeg.size() * 3 / 4);
  const BoxView above = Framed(250, 250, {40, 300, 200, 200}), below = Framed(250, 250, {40, 1000, 200, 200});
  EXPECT_EQ(Place(cut, above).pixels, Place(jpeg, above).pixels);
  EXPECT_FALSE(Place(jpeg, above).empty());
  EXPECT_TRUE(Place(cut, below).empty());
  EXPECT_TRUE(Place(jpeg, Framed(250, 250, {320, 0, 10, 10})).empty());
}

TEST(PlacePng, OnePassShowsExactlyWhatTheWholeDecodeShows) {
  using fixtures::PngKind;
  const fixtures::TrueColour photo = fixtures::Photo(613, 419, true);
  Indexed palette = fixtures::Pattern(301, 277, 16, 5);
  palette.palette[1].a = 0;
  palette.palette[2].a = 90;
  const struct {
    const char* what;
    ByteVec png;
  } files[] = {
      {"alpha", fixtures::MakePng(photo, PngKind::kRgba)},
      {"colour", fixtures::MakePng(photo, PngKind::kRgb)},
      {"palette with transparency", fixtures::MakePng(palette, PngKind::kPalette)},
      {"grey, 16 bits", fixtures::MakePng(palette, PngKind::kGray16)},
      {"interlaced (decoded whole)", fixtures::MakePng(photo, PngKind::kRgba, true)},
  };
  const BoxView boxes[] = {
      {250, 250, 0, 0x00FFFFFF, {}},
      {250, 250, 1, 0x00102030, {}},
      {250, 250, 2, 0x00F0F0F0, {}},
      {700, 300, 2, 0, {}},
      {1000, 1000, 1, 0x0000FF00, {}},
      {31, 7, 0, 0, {}},
      Framed(250, 250, {260, 170, 90, 80}, 0x00FFFFFF),    // the opaque middle of the photo
      Framed(100, 70, {100, 50, 411, 301}, 0x00102030),    // shrunk by no simple ratio
      Framed(250, 250, {-30, 200, 100, 500}, 0x0000FF00),  // past the left and the bottom
      Framed(1, 1, {290, 200, 2, 3}, 0),                   // one pixel out
      Framed(700, 500, {0, 0, 613, 419}, 0x00F0F0F0),      // the whole picture
  };
  for (const auto& f : files) {
    for (const BoxView& b : boxes) {
      SCOPED_TRACE(testing::Message() << f.what << " in " << b.width << "x" << b.height << ", mode " << b.mode
                                      << ", part " << b.source.left << "," << b.source.top << " " << b.source.width
                                      << "x" << b.source.height);
      const PlacedPicture fast = Place(f.png, b), whole = PlaceWhole(f.png, b);
      EXPECT_TRUE(LooksTheSame(fast, whole, 0));
      EXPECT_EQ(fast.pixels, whole.pixels);
      EXPECT_EQ(fast.blended, whole.blended);
      if (b.mode != kFramedMode) {
        EXPECT_EQ(fast.blended, f.what != std::string("colour") && f.what != std::string("grey, 16 bits"));
      }
    }
  }
  // The photo's middle is opaque, the rows above and the columns beside it are not.
  EXPECT_FALSE(Place(files[0].png, boxes[6]).blended);
  EXPECT_TRUE(Place(files[0].png, boxes[7]).blended);
}

TEST(PlacePng, DamageAndCuts) {
  const ByteVec png = fixtures::MakePng(fixtures::Photo(300, 1500, false), fixtures::PngKind::kRgb);
  const ByteVec cut = Cut(png, png.size() * 3 / 4);
  EXPECT_TRUE(Place(cut, 250, 250, 1).empty());
  EXPECT_TRUE(Place(cut, 250, 250, 2).empty());
  // Mode 0 reads only the rows it shows: a cut below them is not seen.
  EXPECT_EQ(Place(cut, 250, 250, 0).pixels, Place(png, 250, 250, 0).pixels);
  EXPECT_TRUE(Place(Cut(png, 200), 250, 250, 0).empty());
  // So does a framed part above the cut.
  const BoxView above = Framed(100, 100, {50, 500, 200, 200}), below = Framed(100, 100, {50, 1200, 200, 200});
  EXPECT_EQ(Place(cut, above).pixels, Place(png, above).pixels);
  EXPECT_FALSE(Place(png, above).empty());
  EXPECT_TRUE(Place(cut, below).empty());
}

// ---------------------------------------------------------------- drawing helpers

TEST(PlacePicture, DisplayModes) {
  struct Case {
    int box_w, box_h, pic_w, pic_h, mode;
    PictureRect want;
  } cases[] = {
      {250, 250, 500, 100, 2, {0, 100, 250, 50}},
      {250, 250, 100, 500, 2, {100, 0, 50, 250}},
      {300, 200, 1000, 1000, 2, {50, 0, 200, 200}},
      {250, 250, 100, 50, 2, {75, 100, 100, 50}},  // fits: natural size, centred
      {250, 250, 250, 250, 2, {0, 0, 250, 250}},
      {251, 250, 100, 50, 2, {75, 100, 100, 50}},  // odd margin rounds down
      {100, 100, 10000, 1, 2, {0, 49, 100, 1}},    // never shrunk to nothing
      {250, 250, 500, 100, 0, {0, 0, 500, 100}},   // cut off by the box
      {250, 250, 500, 100, 1, {0, 0, 250, 250}},
      {250, 250, 10, 10, 1, {0, 0, 250, 250}},
      {250, 250, 500, 100, 3, {0, 0, 250, 250}},   // framed: the part fills the box
      {250, 250, 500, 100, 7, {0, 0, 250, 250}},   // mode clamped to 3
      {250, 250, 500, 100, -3, {0, 0, 500, 100}},  // and to 0
      {0, 0, 500, 100, 2, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    const PictureRect r = PlacePicture(c.box_w, c.box_h, c.pic_w, c.pic_h, c.mode);
    EXPECT_EQ(r, c.want) << c.box_w << "x" << c.box_h << " " << c.pic_w << "x" << c.pic_h << " mode " << c.mode
                         << ": got " << r.left << "," << r.top << " " << r.width << "x" << r.height;
  }
}

TEST(BlendOverColour, AlphaMixesWithTheBackground) {
  // B, G, R, A pixels over the colour 0x00BBGGRR = 0x00302010 (red 0x10, green 0x20, blue 0x30).
  std::vector<uint8_t> px = {200, 100, 50, 255, 200, 100, 50, 0, 200, 100, 50, 128, 0, 0, 0, 0};
  BlendOverColour(px, 0x00302010);
  const std::vector<uint8_t> want = {200,
                                     100,
                                     50,
                                     255,
                                     0x30,
                                     0x20,
                                     0x10,
                                     255,
                                     (200 * 128 + 0x30 * 127 + 127) / 255,
                                     (100 * 128 + 0x20 * 127 + 127) / 255,
                                     (50 * 128 + 0x10 * 127 + 127) / 255,
                                     255,
                                     0x30,
                                     0x20,
                                     0x10,
                                     255};
  EXPECT_EQ(px, want);
}

}  // namespace
}  // namespace zanvo
