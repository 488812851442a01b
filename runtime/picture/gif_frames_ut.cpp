#include "gif_frames.h"

#include <gtest/gtest.h>

#include "decode.h"

namespace zanvo {
namespace {

MakerFrame Solid(int w, int h, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
  MakerFrame f{w, h, {}, 100};
  for (int i = 0; i < w * h; ++i) f.bgra.insert(f.bgra.end(), {b, g, r, a});
  return f;
}

struct Pixel {
  int b, g, r, a;
  friend bool operator==(const Pixel&, const Pixel&) = default;
};
Pixel At(const std::vector<uint8_t>& bgra, int width, int x, int y) {
  const uint8_t* p = &bgra[(static_cast<size_t>(y) * width + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

TEST(GifFrames, FitsAsDisplayModeTwoPlaces) {
  const Pixel red{0, 0, 200, 255}, clear{0, 0, 0, 0};
  const struct Case {
    const char* name;
    MakerFrame frame;
    int width, height;
    std::vector<std::pair<std::pair<int, int>, Pixel>> expect;  // (x, y) -> pixel
  } cases[] = {
      {"same size", Solid(8, 6, 200, 0, 0), 8, 6, {{{0, 0}, red}, {{7, 5}, red}}},
      {"smaller: centred, the rest clear",
       Solid(4, 2, 200, 0, 0),
       8,
       6,
       {{{0, 0}, clear}, {{2, 2}, red}, {{5, 3}, red}, {{6, 3}, clear}, {{2, 4}, clear}}},
      {"wider: shrunk to the width, centred in height",
       Solid(40, 20, 200, 0, 0),
       10,
       10,
       {{{0, 0}, clear}, {{0, 5}, red}, {{9, 5}, red}, {{5, 9}, clear}}},
      {"no pixels: all clear", MakerFrame{3, 3, {}, 100}, 4, 4, {{{1, 1}, clear}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> out = FitFrame(c.frame, c.width, c.height);
    ASSERT_EQ(out.size(), static_cast<size_t>(c.width) * c.height * 4);
    for (const auto& [xy, want] : c.expect)
      EXPECT_EQ(At(out, c.width, xy.first, xy.second), want) << xy.first << "," << xy.second;
  }
}

TEST(GifFrames, ShrinkingAveragesThePixels) {
  MakerFrame f = Solid(2, 2, 0, 0, 0);
  f.bgra[0] = f.bgra[1] = f.bgra[2] = 255;  // one white pixel of four
  f.bgra[12 + 3] = 0;                       // and a transparent one, which adds no colour
  const std::vector<uint8_t> out = FitFrame(f, 1, 1);
  EXPECT_EQ(At(out, 1, 0, 0), (Pixel{85, 85, 85, 191}));
}

TEST(GifFrames, LargePicturesAreShrunkToFit) {
  const struct {
    int w, h, side, want_w, want_h;
  } cases[] = {{40, 20, 10, 10, 5}, {20, 40, 10, 5, 10}, {10, 10, 10, 10, 10}, {3, 7, 10, 3, 7}, {1000, 1, 10, 10, 1}};
  for (const auto& c : cases) {
    MakerFrame f = Solid(c.w, c.h, 9, 8, 7);
    f.delay_ms = 250;
    const MakerFrame out = ShrinkToFit(f, c.side);
    EXPECT_EQ(out.width, c.want_w) << c.w << "x" << c.h;
    EXPECT_EQ(out.height, c.want_h) << c.w << "x" << c.h;
    ASSERT_EQ(out.bgra.size(), static_cast<size_t>(out.width) * out.height * 4);
    EXPECT_EQ(At(out.bgra, out.width, out.width - 1, out.height - 1), (Pixel{7, 8, 9, 255}));
    EXPECT_EQ(out.delay_ms, 250);
  }
}

TEST(GifFrames, PreviewIsABmpTheDecoderReads) {
  MakerFrame f = Solid(60, 30, 10, 200, 30, 255);
  const std::string bmp = PreviewBmp(f, 20);
  const Picture p = DecodePicture(reinterpret_cast<const uint8_t*>(bmp.data()), bmp.size());
  ASSERT_EQ(p.frames.size(), 1u);
  EXPECT_EQ(p.width, 20);
  EXPECT_EQ(p.height, 10);
  EXPECT_EQ(At(p.frames[0].pixels, 20, 19, 9), (Pixel{30, 200, 10, 255}));
  // Transparent pixels show white.
  const std::string clear = PreviewBmp(Solid(4, 4, 0, 0, 0, 0), 64);
  const Picture q = DecodePicture(reinterpret_cast<const uint8_t*>(clear.data()), clear.size());
  ASSERT_EQ(q.width, 4);
  EXPECT_EQ(At(q.frames[0].pixels, 4, 1, 1), (Pixel{255, 255, 255, 255}));
  EXPECT_TRUE(PreviewBmp(MakerFrame{}, 20).empty());
}

TEST(GifFrames, DelaysInSeconds) {
  const struct {
    const char* text;
    int ms;
  } cases[] = {{"0.1", 100},       {" 2 ", 2000}, {"1.25", 1250}, {".5", 500}, {"0.014", 10},
               {"655.35", 655350}, {"0", -1},     {"0.004", -1},  {"656", -1}, {"", -1},
               {"abc", -1},        {"1.5秒", -1}, {"-1", -1},     {"1e2", -1}};
  for (const auto& c : cases) EXPECT_EQ(ParseDelaySeconds(c.text), c.ms) << c.text;
  EXPECT_EQ(FormatDelaySeconds(100), "0.1");
  EXPECT_EQ(FormatDelaySeconds(1250), "1.25");
  EXPECT_EQ(FormatDelaySeconds(2000), "2");
}

}  // namespace
}  // namespace zanvo
