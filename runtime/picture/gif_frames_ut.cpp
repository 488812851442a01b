/*
 * Checks the frame helpers against hand-worked results: placement and averaging by FitFrame, box
 * sizes from ShrinkToFit, a preview that DecodePicture reads back, delay text both ways, and image
 * counts on GIFs built by EncodeGif, whole and cut. Expected pixels are compared as B, G, R, A.
 */
#include "gif_frames.h"

#include <gtest/gtest.h>

#include "decode.h"
#include "gif_encode.h"

namespace zanvo {
namespace {

// Each pixel is stored B, G, R, A, so Solid(w, h, 200, 0, 0) is red and reads back as Pixel{0, 0,
// 200, 255}.
MakerFrame Solid(int w, int h, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
  MakerFrame f{w, h, {}, 100};
  for (int i = 0; i < w * h; ++i) f.bgra.insert(f.bgra.end(), {b, g, r, a});
  return f;
}

// Ints, so a failed comparison prints plain numbers.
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
  // The 4x2 picture on an 8x6 canvas spans x 2..5 and y 2..3, as the expected pixels show; the
  // frame with no pixels fails the buffer check and gives only transparency.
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
  // Colour (255*255 + 382) / (3*255) = 85 and alpha (3*255 + 2) / 4 = 191: the clear pixel lowers
  // the alpha but not the colour.
  EXPECT_EQ(At(out, 1, 0, 0), (Pixel{85, 85, 85, 191}));
}

TEST(GifFrames, LargePicturesAreShrunkToFit) {
  const struct {
    int w, h, side, want_w, want_h;
  } cases[] = {{40, 20, 10, 10, 5}, {20, 40, 10, 5, 10}, {10, 10, 10, 10, 10}, {3, 7, 10, 3, 7}, {1000, 1, 10, 10, 1}};
  // 3x7 already fits and comes back as it is; 1000x1 would round to height 0 and is kept at 1. The
  // last pixel shows that averaging keeps a solid colour unchanged.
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
  // 60x30 in a 20 box keeps its 2:1 shape, so the preview is 20x10.
  const std::string bmp = PreviewBmp(f, 20);
  const Picture p = DecodePicture(reinterpret_cast<const uint8_t*>(bmp.data()), bmp.size());
  ASSERT_EQ(p.frames.size(), 1u);
  EXPECT_EQ(p.width, 20);
  EXPECT_EQ(p.height, 10);
  EXPECT_EQ(At(p.frames[0].pixels, 20, 19, 9), (Pixel{30, 200, 10, 255}));
  // Transparent pixels show white.
  const std::string clear = PreviewBmp(Solid(4, 4, 0, 0, 0, 0), 64);
  // A fully clear 4x4 frame fits the 64 box unscaled, so the preview stays 4x4 and shows white.
  const Picture q = DecodePicture(reinterpret_cast<const uint8_t*>(clear.data()), clear.size());
  ASSERT_EQ(q.width, 4);
  EXPECT_EQ(At(q.frames[0].pixels, 4, 1, 1), (Pixel{255, 255, 255, 255}));
  // An empty frame fails the buffer check, so no file is made.
  EXPECT_TRUE(PreviewBmp(MakerFrame{}, 20).empty());
}

TEST(GifFrames, DelaysInSeconds) {
  const struct {
    const char* text;
    int ms;
  } cases[] = {{"0.1", 100},       {" 2 ", 2000}, {"1.25", 1250}, {".5", 500}, {"0.014", 10},
               {"655.35", 655350}, {"0", -1},     {"0.004", -1},  {"656", -1}, {"", -1},
               {"abc", -1},        {"1.5秒", -1}, {"-1", -1},     {"1e2", -1}};
  // "0.014" rounds to 1 hundredth, 10 ms, while "0.004" rounds to 0 and is refused; 655.35 is the
  // largest accepted. Signs, exponents and other characters fail the digit check.
  for (const auto& c : cases) EXPECT_EQ(ParseDelaySeconds(c.text), c.ms) << c.text;
  EXPECT_EQ(FormatDelaySeconds(100), "0.1");
  EXPECT_EQ(FormatDelaySeconds(1250), "1.25");
  EXPECT_EQ(FormatDelaySeconds(2000), "2");
}

TEST(GifFrames, CountsTheImagesOfAFile) {
  // Frames that differ in colour count, so their colour tables differ in size too.
  std::vector<MakerFrame> frames;
  for (int k = 0; k < 4; ++k) {
    MakerFrame f = Solid(9, 7, 10, 20, 30);
    // Frame k changes the blue of its first 9*(2k+1) pixels, at most all 63, to distinct values,
    // so the colour count grows with k.
    for (int i = 0; i < 9 * (k * 2 + 1) && i < 63; ++i) f.bgra[i * 4] = static_cast<uint8_t>(i * 3);
    frames.push_back(f);
  }
  auto gif_of = [&](int count, int loop_count) {
    std::vector<GifSourceFrame> sources;
    for (int k = 0; k < count; ++k) sources.push_back({frames[k].bgra.data(), 100});
    GifEncodeOptions options;
    options.loop_count = loop_count;
    return EncodeGif(9, 7, sources, options);
  };
  const std::vector<uint8_t> four = gif_of(4, 0);
  // Cutting off the last two bytes leaves the fourth image begun, so it still counts; 20 bytes
  // stop before any image begins, and 12 are short of the 13-byte header.
  const struct {
    const char* name;
    std::vector<uint8_t> data;
    int images;
  } cases[] = {
      {"one, no loop block", gif_of(1, 1), 1},
      {"four, looping", four, 4},
      {"cut inside the last", std::vector<uint8_t>(four.begin(), four.end() - 2), 4},
      {"cut inside the loop block", std::vector<uint8_t>(four.begin(), four.begin() + 20), 0},
      {"cut inside the header", std::vector<uint8_t>(four.begin(), four.begin() + 12), 0},
      {"no GIF", std::vector<uint8_t>(40, 'x'), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CountGifImages(c.data.data(), c.data.size()), c.images);
  }
  // The decoder agrees on the uncut file's count.
  EXPECT_EQ(static_cast<int>(DecodePicture(four.data(), four.size()).frames.size()), 4) << "as the decoder counts";
  EXPECT_EQ(CountGifImages(nullptr, 0), 0);
}

}  // namespace
}  // namespace zanvo
